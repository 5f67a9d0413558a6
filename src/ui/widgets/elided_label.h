#pragma once

#include <QLabel>

namespace ui {

// One line of text that gives up width and cuts its text with an ellipsis
// when it does not fit. text() stays the full text; the tooltip shows it
// while it is cut (unless a tooltip of its own was set). The text sits at
// the label's alignment, mirrored in right-to-left layouts.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr,
                         Qt::TextElideMode mode = Qt::ElideRight);

    // The text as shown at the current width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }
    Qt::TextElideMode elideMode() const { return mode_; }
    void setElideMode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_;
};

}  // namespace ui
