#pragma once

#include "ui/widgets/icons.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace ui {

// A centred message for a list or page with nothing to show: a large muted
// picture, an optional bold title, an optional muted text and an optional
// action below. Parts left empty are hidden.
class EmptyState : public QWidget
{
    Q_OBJECT
public:
    explicit EmptyState(QWidget* parent = nullptr);
    EmptyState(Icon icon, const QString& title, const QString& message, QWidget* parent = nullptr);

    // Shows new contents; the action (owned by the view from then on)
    // replaces the previous one, null removes it.
    void present(Icon icon, const QString& title, const QString& message = QString(), QWidget* action = nullptr);
    void setIconSize(int size);

    Icon icon() const { return icon_; }
    QString title() const;
    QString message() const;
    QWidget* action() const { return action_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshPicture();

    Icon icon_ = Icon::search;
    int iconSize_ = 48;
    QVBoxLayout* layout_;
    QLabel* picture_;
    QLabel* title_;
    QLabel* message_;
    QWidget* action_ = nullptr;
};

}  // namespace ui
