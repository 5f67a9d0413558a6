#include "ui/routing/scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// Drags the scroll bars with the pointer once it has moved a few pixels
// with the button held; the release that ends a drag is not a click.
class DragScroll : public QObject
{
public:
    explicit DragScroll(QAbstractScrollArea* area) : QObject(area->viewport()), area_(area) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            pressed_ = true;
            dragging_ = false;
            last_ = mouse->globalPosition().toPoint();
            origin_ = last_;
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!pressed_ || !(mouse->buttons() & Qt::LeftButton)) break;
            const QPoint at = mouse->globalPosition().toPoint();
            if (!dragging_ && (at - origin_).manhattanLength() < kThreshold) break;
            dragging_ = true;
            const QPoint delta = at - last_;
            last_ = at;
            area_->horizontalScrollBar()->setValue(area_->horizontalScrollBar()->value() - delta.x());
            area_->verticalScrollBar()->setValue(area_->verticalScrollBar()->value() - delta.y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
            pressed_ = false;
            if (dragging_) {
                dragging_ = false;
                return true;
            }
            break;
        }
        default: break;
        }
        return false;
    }

private:
    static constexpr int kThreshold = 8;
    QAbstractScrollArea* area_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint origin_;
    QPoint last_;
};

}  // namespace

void MyCustomScrollBehavior::apply(QAbstractScrollArea* area)
{
    if (!area || area->viewport()->findChild<QObject*>(QStringLiteral("dragScroll"), Qt::FindDirectChildrenOnly)) return;
    // Touch and pen input that no widget takes arrives as mouse input, so
    // this serves every pointer.
    auto* drag = new DragScroll(area);
    drag->setObjectName(QStringLiteral("dragScroll"));
    area->viewport()->installEventFilter(drag);
}
