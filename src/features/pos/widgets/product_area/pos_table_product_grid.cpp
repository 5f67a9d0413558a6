/*
 * Shows the selling screen's products as a table: a PosProductTableModel feeds a QTableView whose
 * cells are all painted by a local delegate, stacked with an empty-state page and a no-match
 * label. setProducts and setSearchText update the model first and then call updateShown.
 * updateShown picks the empty state when there are no products, the label when the search leaves
 * no row, and the table otherwise. Clicks and Enter go through activateCell, which turns a row
 * into a rowAdded or imageTapped signal using copies of the model's data. Thumbnails are requested
 * at kThumbWidth, and the cache's ready signals for that width repaint the viewport.
 */
#include "features/pos/widgets/product_area/pos_table_product_grid.h"

#include "core/l10n/app_localizations.h"
#include "ui/widgets/product_image_cache.h"
#include "features/pos/widgets/product_area/pos_product_table_model.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Returns whichever of the three texts AppLocalizations picks for the current language; each
// literal is read as UTF-8.
QString t3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

const QColor kGreen(0x2e, 0x7d, 0x32);
// The same green lightened on a dark table, where the deep one fades.
QColor stockGreen(const ThemeData& theme)
{
    return theme.dark ? QColor(0x66, 0xbb, 0x6a) : kGreen;
}
const QColor kDeepOrange(0xe6, 0x4a, 0x19);
const QColor kRed(0xd3, 0x2f, 0x2f);
// The decode width of every table thumbnail; the ready-signal filter in the constructor compares
// against the same value, so the two must stay equal.
constexpr int kThumbWidth = 100;

// Paints every cell of the product table; no widget lives in a row.
class TableDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws only the background, hover, selection and alternate colour, with the text
    // removed; each column's content is then painted by hand.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Figures, codes and amounts read left to right in every language.
        const bool figure = index.column() != PosProductTableModel::NameColumn;
        // U+2066 (left-to-right isolate) and U+2069 wrap non-empty text in every column except the
        // name.
        const QString text = figure && !opt.text.isEmpty() ? QChar(0x2066) + opt.text + QChar(0x2069) : opt.text;
        // Cleared so the style does not draw the text a second time under the custom painting.
        opt.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const ThemeData& theme = AppTheme::current();
        const bool rtl = option.direction == Qt::RightToLeft;
        // 8 px padding on both sides for text columns; the image and action columns use the full
        // cell.
        const QRect cell = option.rect.adjusted(8, 0, -8, 0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Leading and trailing follow the view's direction.
        painter->setLayoutDirection(option.direction);
        switch (index.column()) {
        case PosProductTableModel::ImageColumn: paintImage(painter, option.rect, index, theme); break;
        case PosProductTableModel::NameColumn: {
            const QString type = index.data(PosProductTableModel::RowTypeRole).toString();
            // Indentation by row type: main 0, variant 28, any other type 44. It is applied on the
            // leading side, so the right side in right-to-left.
            const int indent = type == QLatin1String("main") ? 0 : type == QLatin1String("variant") ? 28 : 44;
            QRect r = cell.adjusted(rtl ? 0 : indent, 0, rtl ? -indent : 0, 0);
            if (type != QLatin1String("main")) {
                // Variant and packaging rows get an 18 px grey icon at the leading edge, and the
                // text moves 24 px past it.
                const QRect iconRect(rtl ? r.right() - 18 : r.left(), r.center().y() - 9, 18, 18);
                ui::paintIcon(*painter, type == QLatin1String("variant") ? ui::Icon::palette : ui::Icon::layers,
                              iconRect, QColor(0x9e, 0x9e, 0x9e));
                r.adjust(rtl ? 0 : 24, 0, rtl ? -24 : 0, 0);
            }
            QFont f = option.font;
            f.setWeight(type == QLatin1String("main") ? QFont::DemiBold : QFont::Medium);
            painter->setFont(f);
            painter->setPen(theme.dark ? theme.onSurface : theme.primary);
            painter->drawText(r, int(Qt::AlignVCenter | Qt::AlignLeading),
                              QFontMetrics(f).elidedText(text, Qt::ElideRight, r.width()));
            break;
        }
        case PosProductTableModel::StockColumn: {
            // Colours by stock: invalid (a level that cannot be sold) is grey with no note, zero
            // or below is red with a bold out-of-stock note, up to 5 is deep orange with a
            // low-stock note, and above 5 is green. For example, 3 shows orange and 5.5 shows
            // green.
            const QVariant stock = index.data(PosProductTableModel::StockRole);
            QFont f = option.font;
            QString note;
            QColor color = stockGreen(theme);
            QFont noteFont = f;
            noteFont.setPointSizeF(f.pointSizeF() * 0.85);
            if (!stock.isValid()) {
                color = QColor(0x9e, 0x9e, 0x9e);
            } else if (stock.toDouble() <= 0) {
                color = kRed;
                note = QStringLiteral(" (") + t3("Rupture de stock", "Out of Stock", "نفذ المخزون") + QLatin1Char(')');
                noteFont.setBold(true);
            } else if (stock.toDouble() <= 5) {
                color = kDeepOrange;
                note = QStringLiteral(" (") + t3("Stock faible", "Low Stock", "مخزون منخفض") + QLatin1Char(')');
            }
            f.setWeight(QFont::DemiBold);
            const int noteWidth = QFontMetrics(noteFont).horizontalAdvance(note);
            // The note's width is reserved first and the figure is elided into what remains, so
            // the note is never cut.
            const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, qMax(0, cell.width() - noteWidth));
            const int textWidth = QFontMetrics(f).horizontalAdvance(shown);
            // Aligned to the end: the note last, the figure before it.
            QRect noteRect = cell, textRect = cell;
            // Left to right in a 200 px cell with an 80 px note, the note takes the last 80 px and
            // the figure ends where the note starts. Right to left mirrors this: the note sits at
            // the left edge and the figure begins right after it.
            if (rtl) {
                noteRect.setRight(cell.left() + noteWidth);
                textRect.setLeft(noteRect.right());
                textRect.setRight(textRect.left() + textWidth);
            } else {
                noteRect.setLeft(cell.right() - noteWidth);
                textRect.setRight(noteRect.left());
                textRect.setLeft(textRect.right() - textWidth);
            }
            painter->setPen(color);
            painter->setFont(f);
            painter->drawText(textRect, int(Qt::AlignVCenter | Qt::AlignTrailing), shown);
            if (!note.isEmpty()) {
                painter->setFont(noteFont);
                painter->drawText(noteRect, int(Qt::AlignVCenter | Qt::AlignTrailing), note);
            }
            break;
        }
        case PosProductTableModel::BarcodeColumn: {
            // Barcodes use the system monospace font at the view's point size, so digits line up.
            QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            f.setPointSizeF(option.font.pointSizeF());
            painter->setFont(f);
            painter->setPen(theme.dark ? QColor(0xbd, 0xbd, 0xbd) : QColor(0x61, 0x61, 0x61));
            painter->drawText(cell, int(Qt::AlignVCenter | Qt::AlignTrailing),
                              QFontMetrics(f).elidedText(text, Qt::ElideRight, cell.width()));
            break;
        }
        case PosProductTableModel::PriceColumn: {
            QFont f = option.font;
            f.setWeight(QFont::DemiBold);
            painter->setFont(f);
            painter->setPen(theme.primary);
            painter->drawText(cell, int(Qt::AlignVCenter | Qt::AlignTrailing),
                              QFontMetrics(f).elidedText(text, Qt::ElideRight, cell.width()));
            break;
        }
        case PosProductTableModel::ActionColumn: {
            // A 28 px button centred in the cell: a tinted green circle with a plus when the row
            // is addable, otherwise a red block icon.
            const QRect r(option.rect.center().x() - 14, option.rect.center().y() - 14, 28, 28);
            if (index.data(PosProductTableModel::AddableRole).toBool()) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(withOpacity(stockGreen(theme), theme.dark ? 0.2 : 0.12));
                painter->drawEllipse(r);
                ui::paintIcon(*painter, ui::Icon::add, r.adjusted(4, 4, -4, -4), stockGreen(theme));
            } else {
                ui::paintIcon(*painter, ui::Icon::block, r.adjusted(3, 3, -3, -3), kRed);
            }
            break;
        }
        default: break;
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The height matches the fixed 56 px section size set on the vertical header.
        s.setHeight(56);
        return s;
    }

private:
    // Draws a 40 px centred thumbnail. An empty path gets the storefront icon without asking the
    // cache.
    static void paintImage(QPainter* painter, const QRect& rect, const QModelIndex& index, const ThemeData& theme)
    {
        const QRect box(rect.center().x() - 20, rect.center().y() - 20, 40, 40);
        const QString path = index.data(PosProductTableModel::ImagePathRole).toString();
        if (path.isEmpty()) {
            ui::paintIcon(*painter, ui::Icon::storefront, box, theme.primary);
            return;
        }
        QPainterPath clip;
        clip.addRoundedRect(QRectF(box), 6, 6);
        QPixmap pixmap;
        switch (ProductImageCache::instance().request(path, kThumbWidth, &pixmap)) {
        case ProductImageCache::State::ready: {
            // The clip is set without save; the save and restore around paint undo it.
            painter->setClipPath(clip);
            // Cover: the picture fills the box, cut to it.
            const QSize scaled = pixmap.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                               scaled.width(), scaled.height());
            painter->drawPixmap(target, pixmap);
            break;
        }
        // A grey box with a small ring; the cache's later ready signal triggers the repaint that
        // shows the picture.
        case ProductImageCache::State::loading:
            painter->fillPath(clip, QColor(0xee, 0xee, 0xee));
            painter->setPen(QPen(theme.primary, 2));
            painter->drawArc(QRectF(box.center().x() - 7, box.center().y() - 7, 14, 14), 90 * 16, -270 * 16);
            break;
        case ProductImageCache::State::failed:
            painter->fillPath(clip, QColor(0xee, 0xee, 0xee));
            ui::paintIcon(*painter, ui::Icon::image, box.adjusted(10, 10, -10, -10), kRed);
            break;
        }
    }
};

QString noProductsText()
{
    return t3("Aucun produit trouvé", "No products found", "لم يتم العثور على منتجات");
}

}  // namespace

PosTableProductGrid::PosTableProductGrid(QWidget* parent) : QWidget(parent)
{
    model_ = new PosProductTableModel(this);
    stack_ = new QStackedWidget;
    view_ = new QTableView;
    view_->setObjectName(QStringLiteral("posProductTable"));
    view_->setModel(model_);
    // The delegate is parented to the view, so it is destroyed with it.
    view_->setItemDelegate(new TableDelegate(view_));
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setAlternatingRowColors(true);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    // Mouse tracking delivers the hover state that the style uses for row backgrounds.
    view_->setMouseTracking(true);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->verticalHeader()->hide();
    // Every row has the same height: the view never measures the rows.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(56);
    QHeaderView* header = view_->horizontalHeader();
    header->setFixedHeight(45);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The name column takes all leftover width; the image and action columns stay at 60 and 48 px,
    // and the others can be resized by the user.
    header->setSectionResizeMode(PosProductTableModel::NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(PosProductTableModel::ImageColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(PosProductTableModel::ActionColumn, QHeaderView::Fixed);
    header->setMinimumSectionSize(48);
    header->resizeSection(PosProductTableModel::ImageColumn, 60);
    header->resizeSection(PosProductTableModel::ActionColumn, 48);
    header->resizeSection(PosProductTableModel::StockColumn, 170);
    header->resizeSection(PosProductTableModel::BarcodeColumn, 140);
    header->resizeSection(PosProductTableModel::PriceColumn, 120);
    const ThemeData& theme = AppTheme::current();
    // The header, border, alternate-row and selection colours come from the theme as it is at
    // construction.
    view_->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; color: %2; font-weight: bold; border: none;"
                       " padding: 0 8px; }"
                       "QTableView { border: 1px solid %3; border-radius: 8px; alternate-background-color: %4;"
                       " selection-background-color: %5; selection-color: %6; }")
            .arg(cssColor(theme.primary), cssColor(theme.onPrimary), cssColor(withOpacity(theme.divider, 0.6)),
                 cssColor(theme.dark ? theme.surface.lighter(115) : QColor(0xf7, 0xf8, 0xfa)),
                 cssColor(withOpacity(theme.primary, 0.12)), cssColor(theme.onSurface)));
    // Two pages share one text: the empty state with a 64 px box icon for an empty catalogue, and
    // a plain label for a search with no match.
    empty_ = new ui::EmptyState;
    empty_->setObjectName(QStringLiteral("posEmptyProducts"));
    empty_->present(ui::Icon::box, noProductsText());
    empty_->setIconSize(64);
    noMatch_ = new QLabel(noProductsText());
    noMatch_->setObjectName(QStringLiteral("posNoMatchingProducts"));
    noMatch_->setAlignment(Qt::AlignCenter);
    QFont title = noMatch_->font();
    title.setPointSizeF(title.pointSizeF() * 1.25);
    title.setWeight(QFont::Medium);
    noMatch_->setFont(title);
    noMatch_->setStyleSheet(QStringLiteral("color: #616161;"));
    // Page order: the table, then the empty state, then the no-match label; updateShown picks them
    // by widget, not by index.
    stack_->addWidget(view_);
    stack_->addWidget(empty_);
    stack_->addWidget(noMatch_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    // A click acts according to its column: the picture or the add button.
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) { activateCell(index.row(), index.column()); });
    // activated can also follow a mouse click; accepting it only while no button is held keeps it
    // to the keyboard, so a click is not handled twice.
    connect(view_, &QTableView::activated, this, [this](const QModelIndex& index) {
        // Enter on a row adds it, like its button.
        if (QApplication::mouseButtons() == Qt::NoButton) activateCell(index.row(), PosProductTableModel::ActionColumn);
    });
    // A picture that came in repaints the visible rows only.
    connect(&ProductImageCache::instance(), &ProductImageCache::ready, view_->viewport(),
            [vp = view_->viewport()](const QString&, int width) {
                // Only ready signals for the thumbnail width repaint, since other decode widths
                // belong to the tile views. Updating the viewport repaints just the rows that are
                // on screen.
                if (width == kThumbWidth) vp->update();
            });
    // The model starts empty, so the empty state shows first.
    updateShown();
}

void PosTableProductGrid::setProducts(const QList<Product>& products, const QString& searchText)
{
    // The model is updated before updateShown, which reads its product list and row count.
    model_->setProducts(products, searchText);
    updateShown();
}

void PosTableProductGrid::setSearchText(const QString& searchText)
{
    model_->setSearchText(searchText);
    updateShown();
}

void PosTableProductGrid::setAllowOutOfStockAdd(bool allow)
{
    // The page is not re-picked here, unlike after a product or search change.
    model_->setAllowOutOfStockAdd(allow);
}

void PosTableProductGrid::setCurrency(const QString& currency)
{
    model_->setCurrency(currency);
}

PosTableProductGrid::Shown PosTableProductGrid::shown() const
{
    // An empty catalogue is tested first, so it shows the empty state rather than the no-match
    // label.
    if (model_->products().isEmpty()) return Shown::empty;
    if (model_->rowCount() == 0) return Shown::noMatch;
    return Shown::table;
}

void PosTableProductGrid::updateShown()
{
    switch (shown()) {
    case Shown::table: stack_->setCurrentWidget(view_); break;
    case Shown::empty: stack_->setCurrentWidget(empty_); break;
    case Shown::noMatch: stack_->setCurrentWidget(noMatch_); break;
    }
}

void PosTableProductGrid::activateCell(int row, int column)
{
    // Ignores clicks on invalid indexes (row -1) and rows beyond the current list.
    if (row < 0 || row >= model_->rowCount()) return;
    // Copies: a handler may replace the list.
    const Product product = model_->productAt(row);
    // Copied for the same reason as the product above.
    const PosDisplayRow r = model_->rowAt(row);
    // Image column: a picture emits imageTapped with a network flag. No picture adds the main
    // product at level 0 with no variant, without consulting isAddable.
    if (column == PosProductTableModel::ImageColumn) {
        const QString path = model_->index(row, column).data(PosProductTableModel::ImagePathRole).toString();
        // Without a picture the placeholder adds the product itself.
        if (path.isEmpty())
            emit rowAdded(product, QStringLiteral("main"), 0, std::nullopt);
        else
            emit imageTapped(path, ProductImageCache::isNetworkPath(path));
        return;
    }
    // Otherwise only the action column of an addable row emits anything.
    if (column != PosProductTableModel::ActionColumn || !model_->isAddable(row)) return;
    // The row's variant is looked up in the product list; when none is found, rowAdded receives no
    // variant.
    const ProductVariant* variant = r.variantIn(model_->products());
    emit rowAdded(product, r.typeName(), r.level, variant ? std::optional<ProductVariant>(*variant) : std::nullopt);
}
