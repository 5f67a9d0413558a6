/*
 * Shows the categories as picture tiles. The list model holds the categories and the database
 * host, and it turns each stored picture path into a path on that host's share. The tile delegate
 * paints a card with the cached picture, or a category icon when there is none, and the name on up
 * to two lines. The grid view wires the model, the delegate and the tile view together. It passes
 * the view's tile size to the delegate and repaints when the image cache reports a picture of the
 * tile width. It asks for the host once, off the UI thread, on first show; until the answer
 * arrives every path is empty and only icons are drawn.
 */
#include "features/pos/widgets/product_area/category_grid_view.h"

#include "core/database/database_helper.h"
#include "core/utils/worker_task.h"
#include "ui/widgets/product_image_cache.h"
#include "features/pos/widgets/product_area/pos_tile_view.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Every tile asks the cache for this width, and the cache's ready signal is filtered on the same
// number.
constexpr int kCategoryPictureWidth = 320;

class CategoryTileDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // This size is replaced from the view's tileSizeChanged signal; the default holds only until
    // the first report.
    QSize size{160, 178};

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return size; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ThemeData& theme = AppTheme::current();
        const QWidget* widget = option.widget;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Leading and trailing follow the view's direction.
        painter->setLayoutDirection(option.direction);
        // The card is inset 2 px at the bottom so the shadow, drawn 1.5 px lower, stays inside the
        // cell.
        const QRectF card = QRectF(option.rect).adjusted(1, 1, -1, -2);
        QPainterPath shape;
        shape.addRoundedRect(card, 12, 12);
        painter->fillPath(shape.translated(0, 1.5), withOpacity(Qt::black, theme.dark ? 0.35 : 0.08));
        QColor fill = theme.card.isValid() ? theme.card : theme.surface;
        if (option.state & QStyle::State_MouseOver) fill = theme.dark ? fill.lighter(118) : fill.darker(103);
        painter->fillPath(shape, fill);

        QFont nameFont = option.font;
        nameFont.setWeight(QFont::Medium);
        const QFontMetrics fm(nameFont);
        // The text area holds two lines plus 12 px; the picture takes the rest of the card, never
        // less than 24 px.
        const qreal textH = fm.height() * 2 + 12;
        const QRectF picture(card.left(), card.top(), card.width(), qMax<qreal>(24, card.height() - textH));
        QPainterPath clip;
        // With winding fill, the rounded rect joined with a plain rect over its lower half rounds
        // only the top corners.
        clip.setFillRule(Qt::WindingFill);
        clip.addRoundedRect(picture, 12, 12);
        clip.addRect(picture.adjusted(0, picture.height() / 2, 0, 0));
        const QColor muted = adaptiveMutedSurface(widget);
        painter->fillPath(clip, muted);
        const QString path = index.data(PosCategoryListModel::ImagePathRole).toString();
        QPixmap pixmap;
        // Only a picture already in the cache is drawn; otherwise the icon is painted, and the
        // cache's later ready signal repaints the viewport.
        if (!path.isEmpty()
            && ProductImageCache::instance().request(path, kCategoryPictureWidth, &pixmap) == ProductImageCache::State::ready) {
            painter->setClipPath(clip);
            // Expanding fills the whole picture area, centred; the overflow is cut by the clip.
            const QSizeF scaled = QSizeF(pixmap.size()).scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
            painter->drawPixmap(QRectF(picture.center().x() - scaled.width() / 2, picture.center().y() - scaled.height() / 2,
                                       scaled.width(), scaled.height()),
                                pixmap, QRectF(pixmap.rect()));
            painter->setClipping(false);
        } else {
            // The icon is at most 48 px and stays 8 px shorter than the picture area.
            const qreal side = qMin<qreal>(48, picture.height() - 8);
            ui::paintIcon(*painter, ui::Icon::category,
                          QRectF(picture.center().x() - side / 2, picture.center().y() - side / 2, side, side),
                          withOpacity(adaptiveMutedText(widget), 0.5));
        }
        painter->setFont(nameFont);
        painter->setPen(theme.onSurface);
        const QRectF text(card.left() + 8, picture.bottom() + 4, card.width() - 16, card.bottom() - picture.bottom() - 8);
        // Two lines at most, the second cut with an ellipsis.
        const QString name = index.data(Qt::DisplayRole).toString();
        QString first = name, second;
        if (fm.horizontalAdvance(name) > text.width()) {
            // The name is shortened until it fits, down to one character. The cut then moves back
            // to the last space, unless that space is at index 0. For example, if only "Fresh Veg"
            // of "Fresh Vegetables" fits, the cut goes to the space at 5. The first line is then
            // "Fresh", and the second is "Vegetables", elided if still too wide.
            int cut = name.size();
            while (cut > 1 && fm.horizontalAdvance(name.left(cut)) > text.width()) --cut;
            const int space = name.left(cut).lastIndexOf(QLatin1Char(' '));
            if (space > 0) cut = space;
            first = name.left(cut);
            second = fm.elidedText(name.mid(cut).trimmed(), Qt::ElideRight, int(text.width()));
        }
        painter->drawText(text, int(Qt::AlignCenter),
                          second.isEmpty() ? first : first + QLatin1Char('\n') + second);
        painter->restore();
    }
};

}  // namespace

void PosCategoryListModel::setCategories(const QList<Category>& categories)
{
    // A reset is used because the whole list is replaced at once.
    beginResetModel();
    categories_ = categories;
    endResetModel();
}

void PosCategoryListModel::setHost(const QString& host)
{
    if (host == host_) return;
    host_ = host;
    // A new host changes the picture path of every row, so all rows are reported as changed.
    if (!categories_.isEmpty()) emit dataChanged(index(0), index(int(categories_.size()) - 1));
}

int PosCategoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(categories_.size());
}

QVariant PosCategoryListModel::data(const QModelIndex& index, int role) const
{
    // Invalid indexes and child indexes get an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Category& c = categories_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return c.name;
    // The share path is computed on each request from the stored path and the current host.
    case ImagePathRole: return sharePath(c.imagePath.value_or(QString()), host_);
    case CategoryIdRole: return c.id;
    default: return {};
    }
}

QString PosCategoryListModel::sharePath(const QString& imagePath, const QString& host)
{
    // For "C:\Users\shop\Documents\img\a.png" and host "srv", the prefix is "C:\Users\shop".
    // Replacing it gives "srv\Documents\img\a.png", removing "Documents\" gives "srv\img\a.png",
    // and the result is "\\srv\img\a.png". Without the marker, the whole path is the prefix, so
    // only the host remains.
    if (imagePath.isEmpty() || host.isEmpty()) return {};
    const QString marker = QStringLiteral("\\Documents\\");
    const int at = imagePath.indexOf(marker);
    const QString prefix = at < 0 ? imagePath : imagePath.left(at);
    QString path = imagePath;
    if (!prefix.isEmpty()) path.replace(prefix, host);
    path.remove(QStringLiteral("Documents\\"));
    return QStringLiteral("\\\\") + path;
}

int CategoryGridView::columnsFor(int w)
{
    if (w >= 1400) return 7;
    if (w >= 1100) return 5;
    if (w >= 800) return 4;
    if (w >= 560) return 3;
    return 2;
}

CategoryGridView::CategoryGridView(QWidget* parent) : QWidget(parent)
{
    model_ = new PosCategoryListModel(this);
    auto* delegate = new CategoryTileDelegate(this);
    // The view is created without a parent; adding it to the layout below makes this widget its
    // parent.
    view_ = new PosTileView(&CategoryGridView::columnsFor, 0.9, 16);
    view_->setObjectName(QStringLiteral("posCategoryGrid"));
    view_->setModel(model_);
    view_->setItemDelegate(delegate);
    // The delegate's size hint follows the tile size the view computes for the current width.
    connect(view_, &PosTileView::tileSizeChanged, this, [delegate](QSize s) { delegate->size = s; });
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit categoryTapped(Category(model_->categories().at(index.row())));
    });
    // The viewport is the context object, so the connection ends with it. Only pictures of the
    // tile width cause a repaint, and the repaint covers the whole viewport.
    connect(&ProductImageCache::instance(), &ProductImageCache::ready, view_->viewport(),
            [vp = view_->viewport()](const QString&, int width) {
                if (width == kCategoryPictureWidth) vp->update();
            });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(view_);
}

void CategoryGridView::setCategories(const QList<Category>& categories)
{
    model_->setCategories(categories);
}

void CategoryGridView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The host is asked for only on the first show, however often the widget is shown.
    if (hostAsked_) return;
    hostAsked_ = true;
    // The stored settings may sit in the system's secret store: read off
    // the UI thread.
    quill::runOnWorker([] { return DatabaseHelper::host(); })
        .then(quill::uiThread(), [alive = QPointer<CategoryGridView>(this)](const QString& host) {
            // The pointer guards against the widget being destroyed before the worker finishes. On
            // failure, setHost is never called, so the tiles keep their icons.
            if (alive) alive->model_->setHost(host);
        })
        .onFailed(quill::uiThread(), [](const std::exception&) {});
}
