/*
 * Shows product performance rows, each a QVariantMap read through productperformance helpers, as a
 * table model plus two painting delegates. The model formats name, revenue in its currency, whole
 * quantity, margin and contribution. Through RowRole and MarginRole it also hands out the raw row
 * and the raw margin. MarginPillDelegate reads MarginRole to colour a rounded badge.
 * PerformanceCardDelegate reads RowRole to draw a whole card per row with its own currency copy.
 * Both delegates mirror their layout in right-to-left directions.
 */
#include "features/product/widgets/product_performance_views.h"

#include "core/l10n/app_localizations.h"
#include "features/product/utils/product_performance.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QPainterPath>
#include <cmath>

namespace pp = productperformance;

namespace {

// Positive margins are drawn in kGood; zero or negative ones in kBad.
const QColor kGood(0x2E, 0x7D, 0x32);
const QColor kBad(0xC6, 0x28, 0x28);

// Truncates toward zero before printing, so 12.9 gives "12" and -3.7 gives "-3".
QString wholePart(double value)
{
    return QString::number(qint64(std::trunc(value)));
}

}  // namespace

ProductPerformanceModel::ProductPerformanceModel(QObject* parent) : QAbstractTableModel(parent)
{
}

// A full reset, because the row count and every cell may change.
void ProductPerformanceModel::setRows(const QList<QVariantMap>& rows)
{
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

void ProductPerformanceModel::setCurrency(const QString& currency)
{
    // An empty currency falls back to "DZD". Every cell is marked changed, not just revenue, with
    // no signal when there are no rows.
    currency_ = currency.isEmpty() ? QStringLiteral("DZD") : currency;
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
}

int ProductPerformanceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ProductPerformanceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ProductPerformanceModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes from other models or with a parent before rows_ is accessed by row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const QVariantMap& row = rows_.at(index.row());
    // RowRole returns the whole map for the card delegate, and MarginRole the unformatted margin
    // number for the pill colour.
    if (role == RowRole) return row;
    if (role == MarginRole) return pp::marginOf(row);
    const int column = index.column();
    switch (role) {
    // The tooltip repeats the display text, so cut-off cells can still be read in full.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (column) {
        case nameColumn: return pp::nameOf(row);
        case revenueColumn: return pp::money(pp::revenueOf(row), currency_);
        case quantityColumn: return wholePart(pp::quantityOf(row));
        case marginColumn: return pp::percent(pp::marginOf(row));
        case contributionColumn: return pp::percent(pp::contributionOf(row));
        default: return {};
        }
    case Qt::TextAlignmentRole:
        // Leading and trailing follow the view's direction, so the name hugs the start and the
        // figures hug the end in both directions.
        return column == nameColumn ? QVariant(int(Qt::AlignLeading | Qt::AlignVCenter))
                                    : QVariant(int(Qt::AlignTrailing | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        if (column == revenueColumn) return AppTheme::current().primary;
        return {};
    case Qt::FontRole:
        if (column == revenueColumn) {
            QFont font;
            font.setWeight(QFont::DemiBold);
            return font;
        }
        return {};
    default: return {};
    }
}

QVariant ProductPerformanceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) {
        // The header does not mirror leading and trailing itself.
        const bool rtl = AppLocalizations::of().isRightToLeft();
        const bool atStart = section == nameColumn;
        // The name column aligns left in left-to-right and right in right-to-left; the numeric
        // columns take the opposite side.
        return int((atStart != rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case nameColumn: return tr3(QStringLiteral("Nom du produit"), QStringLiteral("Product Name"), QStringLiteral("اسم المنتج"));
    case revenueColumn: return tr3(QStringLiteral("Revenu"), QStringLiteral("Revenue"), QStringLiteral("الإيرادات"));
    case quantityColumn:
        return tr3(QStringLiteral("Quantité vendue"), QStringLiteral("Quantity Sold"), QStringLiteral("الكمية المباعة"));
    case marginColumn:
        return tr3(QStringLiteral("Marge bénéficiaire"), QStringLiteral("Profit Margin"), QStringLiteral("هامش الربح"));
    case contributionColumn:
        return tr3(QStringLiteral("Contribution"), QStringLiteral("Contribution"), QStringLiteral("المساهمة"));
    default: return {};
    }
}

void MarginPillDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cell's background as any other, without its text.
    QStyleOptionViewItem base = option;
    // Fills the option from the index so selection, hover and background look like any other cell;
    // the text is cleared so only the pill shows the value.
    initStyleOption(&base, index);
    base.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    const double margin = index.data(ProductPerformanceModel::MarginRole).toDouble();
    const QColor ink = margin > 0 ? kGood : kBad;
    const QString text = index.data().toString();
    QFont font = option.font;
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    // The pill is the text width plus 20 and the font height plus 6. With text 40 px wide and a 16
    // px line it is 60×22, rounded with radius 11 for fully round ends.
    const int w = metrics.horizontalAdvance(text) + 20, h = metrics.height() + 6;
    const QRect cell = option.rect.adjusted(6, 0, -6, 0);
    const bool rtl = option.direction == Qt::RightToLeft;
    // The pill sits against the trailing edge of the cell, 6 px in: the left edge in
    // right-to-left, the right edge otherwise.
    const int x = rtl ? cell.left() : cell.right() - w;
    const QRect pill(x, cell.center().y() - h / 2, w, h);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(ink, 0.12));
    painter->drawRoundedRect(pill, h / 2.0, h / 2.0);
    painter->setPen(ink);
    painter->setFont(font);
    painter->drawText(pill, Qt::AlignCenter, text);
    painter->restore();
}

PerformanceCardDelegate::PerformanceCardDelegate(const QString& currency, QObject* parent)
    : QStyledItemDelegate(parent), currency_(currency)
{
}

QSize PerformanceCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const QFontMetrics metrics(option.font);
    // Room for five text lines plus 40 px: the four painted lines take four lines plus 12 px of
    // gaps, inside 16 px of inner padding and 8 px of card inset, which leaves spare space. With a
    // 16 px line the hint is 120 px.
    return {option.rect.width(), metrics.height() * 5 + 40};
}

void PerformanceCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariantMap row = index.data(ProductPerformanceModel::RowRole).toMap();
    const ThemeData& theme = AppTheme::current();
    const bool rtl = option.direction == Qt::RightToLeft;
    const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;
    const Qt::Alignment end = rtl ? Qt::AlignLeft : Qt::AlignRight;
    const QRect card = option.rect.adjusted(4, 4, -4, -4);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(theme.divider);
    painter->setBrush(theme.card);
    painter->drawRoundedRect(card, 10, 10);

    const QRect inner = card.adjusted(12, 8, -12, -8);
    const int line = QFontMetrics(option.font).height();
    QFont bold = option.font;
    bold.setBold(true);
    QFont small = option.font;
    // Labels use 85% of the view's point size.
    small.setPointSizeF(option.font.pointSizeF() * 0.85);
    const QColor muted = theme.bodyMediumText;

    QRect r(inner.left(), inner.top(), inner.width(), line);
    painter->setFont(bold);
    painter->setPen(theme.onSurface);
    // The name is elided at the right end to fit one line.
    painter->drawText(r, start | Qt::AlignVCenter, QFontMetrics(bold).elidedText(pp::nameOf(row), Qt::ElideRight, r.width()));

    // Labels go on one line with revenue at the start and quantity at the end; the next line holds
    // their values in the same positions.
    r.translate(0, line + 6);
    painter->setFont(small);
    painter->setPen(muted);
    painter->drawText(r, start | Qt::AlignVCenter, tr3(QStringLiteral("Revenu"), QStringLiteral("Revenue"), QStringLiteral("الإيرادات")));
    painter->drawText(r, end | Qt::AlignVCenter, tr3(QStringLiteral("Quantité"), QStringLiteral("Quantity"), QStringLiteral("الكمية")));
    r.translate(0, line);
    painter->setFont(bold);
    painter->setPen(theme.primary);
    painter->drawText(r, start | Qt::AlignVCenter, pp::money(pp::revenueOf(row), currency_));
    painter->setPen(theme.onSurface);
    // Quantity is truncated toward zero, as in the table's quantity column.
    painter->drawText(r, end | Qt::AlignVCenter, QString::number(qint64(std::trunc(pp::quantityOf(row)))));

    r.translate(0, line + 6);
    const double margin = pp::marginOf(row);
    const QColor tone = margin > 0 ? kGood : kBad;
    const int iconSize = line;
    // The trend icon sits at the start edge, one line high and square, tinted with the margin
    // colour.
    const QRect icon(rtl ? r.right() - iconSize : r.left(), r.top(), iconSize, iconSize);
    ui::paintIcon(*painter, ui::Icon::lineChart, icon, tone);
    painter->setFont(option.font);
    painter->setPen(tone);
    // The margin text starts 4 px past the icon, on whichever side the icon occupies.
    const QRect afterIcon = rtl ? r.adjusted(0, 0, -(iconSize + 4), 0) : r.adjusted(iconSize + 4, 0, 0, 0);
    painter->drawText(afterIcon, start | Qt::AlignVCenter,
                      pp::percent(margin) + QLatin1Char(' ')
                          + tr3(QStringLiteral("Marge"), QStringLiteral("Margin"), QStringLiteral("الهامش")));
    painter->setPen(muted);
    // Contribution uses the full row rect but is aligned to the end, so it does not overlap the
    // margin text unless the card is narrow.
    painter->drawText(r, end | Qt::AlignVCenter,
                      pp::percent(pp::contributionOf(row)) + QLatin1Char(' ')
                          + tr3(QStringLiteral("Contribution"), QStringLiteral("Contribution"), QStringLiteral("المساهمة")));
    painter->restore();
}
