#pragma once

#include "ui/widgets/icons.h"

#include <QColor>
#include <QFrame>

class QLabel;
class QToolButton;

// A chip of the documents screens: a picture and a label in one colour on
// that colour at 10 %. With a delete mark it is an active-filter chip; as a
// selectable chip a tap toggles it and the chosen state is filled at 20 %
// with a tick.
class DocumentChip : public QFrame
{
    Q_OBJECT
public:
    enum class Kind { Removable, Selectable };

    DocumentChip(ui::Icon icon, const QString& text, const QColor& color, Kind kind, QWidget* parent = nullptr);

    QString text() const;
    bool isChosen() const { return chosen_; }
    void setChosen(bool chosen);
    QToolButton* deleteButton() const { return delete_; }

signals:
    void removeRequested();
    void toggled(bool chosen);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void restyle();

    QColor color_;
    Kind kind_;
    bool chosen_ = false;
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    QToolButton* delete_ = nullptr;
    ui::Icon picture_;
};

// Lays its children out in lines that wrap at the available width.
class WrapLine : public QWidget
{
    Q_OBJECT
public:
    explicit WrapLine(QWidget* parent = nullptr);
    void addItem(QWidget* item);
    void clear();
    QList<QWidget*> items() const { return items_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int arrange(int width, bool apply) const;
    QList<QWidget*> items_;
};
