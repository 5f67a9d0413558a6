#pragma once

#include "ui/widgets/icons.h"

#include <QWidget>
#include <optional>

class QLabel;
class QToolButton;

namespace ui {

// Stands in for a screen that is not available yet: an optional picture in
// the primary colour, the screen's title and a muted line below, with a
// back button at the top when it is shown as a page of its own.
class PlaceholderView : public QWidget
{
    Q_OBJECT
public:
    explicit PlaceholderView(const QString& title, const QString& description = QString(),
                             std::optional<Icon> icon = std::nullopt, bool withBackButton = false,
                             QWidget* parent = nullptr);

    void setContent(const QString& title, const QString& description, std::optional<Icon> icon);
    QString title() const;
    QString description() const;
    std::optional<Icon> icon() const { return icon_; }
    QToolButton* backButton() const { return back_; }

signals:
    void backRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshColors();

    std::optional<Icon> icon_;
    QLabel* picture_;
    QLabel* title_;
    QLabel* description_;
    QToolButton* back_ = nullptr;
};

}  // namespace ui
