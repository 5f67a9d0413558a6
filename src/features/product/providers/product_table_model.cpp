/*
 * Presents the products of a ProductListModel as a filtered, sortable table whose columns are
 * chosen by key. rows_ maps each table row to a source row, and shownAt_ maps each source row back
 * to its table row or -1. rebuild and applySort keep these two maps in step. Source resets and
 * removals rebuild everything, rows appended at the end are filtered and merged in while the
 * selection follows its product, and changed source rows are repainted. Edits never change the
 * source; they are sent out through editRequested.
 */
#include "features/product/providers/product_table_model.h"

#include "core/l10n/app_localizations.h"
#include "features/product/utils/product_grid_columns.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

QString money(const QString& currency, double amount)
{
    // Always two decimals after the currency code and a space, with no digit grouping; for
    // example, DZD and 1234.5 give "DZD 1234.50".
    return currency + QLatin1Char(' ') + QString::number(amount, 'f', 2);
}

QString twoDecimalPercent(double value)
{
    // For example, 12.5 gives "12.50 %".
    return QString::number(value, 'f', 2) + QStringLiteral(" %");
}

// The shortest text of the number, with at least one decimal (19 -> 19.0).
QString plainDecimal(double value)
{
    // The 'g' format with 15 significant digits drops trailing zeros, so 19.25 stays "19.25".
    // Exponent forms such as "1e+20" get no ".0".
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

QString grouped(double value)
{
    // Rounded to a whole number and grouped with English separators whatever the application's
    // language; for example, 12345.6 gives "12,346".
    static const QLocale english(QLocale::English);
    return english.toString(std::round(value), 'f', 0);
}

QString yesNo(bool value)
{
    return value ? tr3(QStringLiteral("Oui"), QStringLiteral("Yes"), QStringLiteral("نعم"))
                 : tr3(QStringLiteral("Non"), QStringLiteral("No"), QStringLiteral("لا"));
}

QString dayText(const QDateTime& value)
{
    // Day only, without the time; an invalid date shows a dash.
    return value.isValid() ? value.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
}

// The strict reading of a typed number: a point as decimal separator.
std::optional<double> strictNumber(const QVariant& value)
{
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    return number;
}

}  // namespace

ProductTableModel::ProductTableModel(ProductListModel* source, QObject* parent)
    : QAbstractTableModel(parent), source_(source)
{
    // A source reset redoes the whole mapping. Insertions go to onSourceAppended, which takes its
    // cheap path only for rows added at the end.
    connect(source_, &QAbstractItemModel::modelReset, this, [this] { rebuild(); });
    connect(source_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { onSourceAppended(first, last); });
    // Any removal shifts source row numbers, so the mapping is rebuilt.
    connect(source_, &QAbstractItemModel::rowsRemoved, this, [this] { rebuild(); });
    connect(source_, &QAbstractItemModel::dataChanged, this, &ProductTableModel::onSourceChanged);
    // Builds the first mapping from whatever the source already holds.
    rebuild();
}

void ProductTableModel::setColumns(const QStringList& keys)
{
    beginResetModel();
    // The sort is remembered by key, not by position. If the sorted key is still among the new
    // keys it stays the sort column at its new index; otherwise sortColumn_ becomes -1. For
    // example, sorting on column 2 "sellingPrice" with new keys [name, sellingPrice] gives
    // sortColumn_ 1.
    const QString sortKey = sortColumn_ >= 0 && sortColumn_ < columns_.size() ? columns_.at(sortColumn_) : QString();
    columns_ = keys;
    sortColumn_ = sortKey.isEmpty() ? -1 : int(columns_.indexOf(sortKey));
    endResetModel();
}

void ProductTableModel::setFilter(const ProductListFilter& filter)
{
    // An equal filter returns without a reset.
    if (filter == filter_) return;
    filter_ = filter;
    rebuild();
}

void ProductTableModel::setCategoryNames(const QHash<qint64, QString>& names)
{
    if (names == categoryNames_) return;
    categoryNames_ = names;
    const int column = columnOf(QStringLiteral("category"));
    // Only the category column is repainted, from row 0 to the last row.
    if (column >= 0 && !rows_.isEmpty()) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void ProductTableModel::setCurrency(const QString& currency)
{
    // An empty currency falls back to DZD.
    currency_ = currency.isEmpty() ? QStringLiteral("DZD") : currency;
}

void ProductTableModel::advanceImages()
{
    // Each tick moves every image cell to the next usable path of its product, wrapping around.
    // Only ImageRole is announced, so views re-read no other role.
    ++imageTick_;
    const int column = columnOf(QStringLiteral("image"));
    if (column >= 0 && !rows_.isEmpty())
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {ImageRole});
}

void ProductTableModel::rebuild()
{
    beginResetModel();
    const QList<Product>& products = source_->products();
    // Lowered once here and handed to passes for every product.
    const QString lowered = filter_.search.toLower();
    rows_.clear();
    rows_.reserve(products.size());
    // rows_ holds passing source row numbers in source order until applySort orders them.
    for (int n = 0; n < products.size(); ++n)
        if (filter_.passes(products.at(n), lowered)) rows_.push_back(n);
    // applySort also refills shownAt_, and it runs inside the reset so views only ever see the
    // sorted rows.
    applySort();
    endResetModel();
}

void ProductTableModel::onSourceAppended(int first, int last)
{
    // Rows put anywhere but after the last one shift every row number.
    if (last + 1 != source_->products().size() || first != shownAt_.size()) {
        rebuild();
        return;
    }
    const QList<Product>& products = source_->products();
    const QString lowered = filter_.search.toLower();
    const int before = int(rows_.size());
    QVector<int> passing;
    for (int n = first; n <= last; ++n)
        if (filter_.passes(products.at(n), lowered)) passing.push_back(n);
    // Grown even when no new row passes, so the next append still finds its first row at
    // shownAt_.size(). The new entries are -1.
    shownAt_.resize(products.size(), -1);
    if (passing.isEmpty()) return;
    // The passing rows are first shown after the old ones, in source order; that is the final
    // order when no sort is set.
    beginInsertRows({}, before, before + int(passing.size()) - 1);
    rows_.append(passing);
    for (int n = before; n < rows_.size(); ++n) shownAt_[rows_.at(n)] = n;
    endInsertRows();
    if (sortColumn_ < 0 || sortColumn_ >= columns_.size()) return;

    // The new rows go to their places in the sorted order; what the view
    // holds on to (selection, current row) follows its product.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index (selection, current row) is remembered by the source row it showed
    // before the rows move.
    const QModelIndexList persistent = persistentIndexList();
    QVector<int> sourceOf;
    sourceOf.reserve(persistent.size());
    for (const QModelIndex& old : persistent) sourceOf << rows_.at(old.row());
    // Rows before `before` are already sorted, so only the new ones are sorted and then merged in.
    applySort(before);
    for (qsizetype n = 0; n < persistent.size(); ++n)
        changePersistentIndex(persistent.at(n), index(shownAt_.at(sourceOf.at(n)), persistent.at(n).column()));
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ProductTableModel::applySort(int sortedUpTo)
{
    // Every source row starts as not shown (-1); the loop at the end fills in the shown ones.
    shownAt_.fill(-1, source_->products().size());
    if (sortColumn_ >= 0 && sortColumn_ < columns_.size()) {
        const QString key = columns_.at(sortColumn_);
        const QList<Product>& p = source_->products();
        const bool ascending = sortOrder_ == Qt::AscendingOrder;
        // With rows already sorted up to `sortedUpTo`, only the others are
        // sorted and then merged in: the same order, stable, as sorting all.
        auto order = [&](auto less) {
            // A negative sortedUpTo, or one at or beyond the row count, sorts every row.
            if (sortedUpTo < 0 || sortedUpTo >= rows_.size()) {
                std::stable_sort(rows_.begin(), rows_.end(), less);
                return;
            }
            const auto middle = rows_.begin() + sortedUpTo;
            std::stable_sort(middle, rows_.end(), less);
            // inplace_merge takes elements from the first range on ties, so older rows keep their
            // place before equal new ones, as a full stable sort would.
            std::inplace_merge(rows_.begin(), middle, rows_.end(), less);
        };
        // Each row's key is read once, so that comparisons do not walk the
        // (large) products again and again.
        auto byNumber = [&](auto value) {
            // Keys are indexed by source row and sized to the whole source, but only the rows in
            // rows_ are filled.
            std::vector<double> keys(p.size());
            for (int row : rows_) keys[row] = double(value(p.at(row)));
            // Descending swaps the operands instead of negating the test. This keeps a strict
            // ordering that stable_sort and inplace_merge need, and equal keys keep their source
            // order.
            order([&](int a, int b) { return ascending ? keys[a] < keys[b] : keys[b] < keys[a]; });
        };
        auto byText = [&](auto value) {
            std::vector<QString> keys(p.size());
            for (int row : rows_) keys[row] = value(p.at(row));
            order([&](int a, int b) {
                // Compared case-insensitively; descending flips the sign test, and equal texts
                // keep their order.
                const int c = QString::compare(keys[a], keys[b], Qt::CaseInsensitive);
                return ascending ? c < 0 : c > 0;
            });
        };
        auto byDate = [&](auto value) {
            // Rows without a date come last either way.
            std::vector<std::optional<qint64>> keys(p.size());
            for (int row : rows_) {
                const QDateTime when = value(p.at(row));
                if (when.isValid()) keys[row] = when.toMSecsSinceEpoch();
            }
            order([&](int a, int b) {
                const auto& x = keys[a];
                const auto& y = keys[b];
                // A dated row sorts before an undated one in both directions, so undated rows stay
                // at the end, and two undated rows tie.
                if (x.has_value() != y.has_value()) return x.has_value();
                if (!x) return false;
                return ascending ? *x < *y : *y < *x;
            });
        };
        // Each key sorts on the Product field its column shows, and booleans sort as 0 and 1. A
        // category without a name sorts as empty text. An unknown key leaves rows_ in its present
        // order.
        if (key == QLatin1String("name")) byText([](const Product& x) -> const QString& { return x.name; });
        else if (key == QLatin1String("barcode")) byText([](const Product& x) -> const QString& { return x.barcode; });
        else if (key == QLatin1String("sku")) byText([](const Product& x) -> const QString& { return x.sku; });
        else if (key == QLatin1String("brand")) byText([](const Product& x) -> const QString& { return x.brand; });
        else if (key == QLatin1String("unitType")) byText([](const Product& x) -> const QString& { return x.unitType; });
        else if (key == QLatin1String("description"))
            byText([](const Product& x) -> const QString& { return x.description; });
        else if (key == QLatin1String("supplierInfo"))
            byText([](const Product& x) -> const QString& { return x.supplierInfo; });
        else if (key == QLatin1String("notes")) byText([](const Product& x) -> const QString& { return x.notes; });
        else if (key == QLatin1String("reference"))
            byText([](const Product& x) { return x.reference.value_or(QString()); });
        else if (key == QLatin1String("tags")) byText([](const Product& x) { return x.tags.join(QStringLiteral(", ")); });
        else if (key == QLatin1String("category"))
            byText([this](const Product& x) { return categoryNames_.value(x.categoryId); });
        else if (key == QLatin1String("stockQuantity")) byNumber([](const Product& x) { return x.stockQuantity; });
        else if (key == QLatin1String("sellingPrice")) byNumber([](const Product& x) { return x.sellingPrice; });
        else if (key == QLatin1String("purchasePrice")) byNumber([](const Product& x) { return x.purchasePrice; });
        else if (key == QLatin1String("profit"))
            byNumber([](const Product& x) { return x.sellingPrice - x.purchasePrice; });
        else if (key == QLatin1String("minStockAlert")) byNumber([](const Product& x) { return x.minStockAlert; });
        else if (key == QLatin1String("taxRate")) byNumber([](const Product& x) { return x.taxRate; });
        else if (key == QLatin1String("ttcPrice")) byNumber([](const Product& x) { return x.ttcPrice; });
        else if (key == QLatin1String("wholesalePrice")) byNumber([](const Product& x) { return x.wholesalePrice; });
        else if (key == QLatin1String("semiWholesalePrice"))
            byNumber([](const Product& x) { return x.semiWholesalePrice; });
        else if (key == QLatin1String("superWholesalePrice"))
            byNumber([](const Product& x) { return x.superWholesalePrice; });
        else if (key == QLatin1String("marginPercentage"))
            byNumber([](const Product& x) { return x.marginPercentage; });
        else if (key == QLatin1String("marginAmount")) byNumber([](const Product& x) { return x.marginAmount; });
        else if (key == QLatin1String("discountPercentage"))
            byNumber([](const Product& x) { return x.discountPercentage; });
        else if (key == QLatin1String("isDiscounted")) byNumber([](const Product& x) { return int(x.isDiscounted); });
        else if (key == QLatin1String("dailyPriceUpdate"))
            byNumber([](const Product& x) { return int(x.dailyPriceUpdate); });
        else if (key == QLatin1String("isWeighted")) byNumber([](const Product& x) { return int(x.isWeighted); });
        else if (key == QLatin1String("isMatierePremiere"))
            byNumber([](const Product& x) { return int(x.isMatierePremiere); });
        else if (key == QLatin1String("isSallable")) byNumber([](const Product& x) { return int(x.isSallable); });
        else if (key == QLatin1String("isActive")) byNumber([](const Product& x) { return int(x.isActive); });
        else if (key == QLatin1String("variantsCount"))
            byNumber([](const Product& x) { return x.variants.size(); });
        else if (key == QLatin1String("collisageCount"))
            byNumber([](const Product& x) { return x.collisage.size(); });
        else if (key == QLatin1String("expiryDate"))
            byDate([](const Product& x) { return x.expiryDate.value_or(QDateTime()); });
        else if (key == QLatin1String("creationDate")) byDate([](const Product& x) { return x.creationDate; });
        else if (key == QLatin1String("lastUpdate")) byDate([](const Product& x) { return x.lastUpdate; });
    }
    // shownAt_ is refilled from the final order.
    for (int n = 0; n < rows_.size(); ++n) shownAt_[rows_.at(n)] = n;
}

void ProductTableModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The column is stored as given; an out-of-range column leaves the rows unsorted, because
    // applySort checks it.
    sortColumn_ = column;
    sortOrder_ = order;
    applySort();
    // Nothing keeps persistent indexes on this model's rows across a sort
    // but the view's selection, which the view clears itself.
    const QModelIndexList persistent = persistentIndexList();
    for (const QModelIndex& old : persistent) changePersistentIndex(old, {});
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ProductTableModel::onSourceChanged(const QModelIndex& first, const QModelIndex& last)
{
    // Source rows that are filtered out, or beyond shownAt_, are skipped. Each shown row is
    // repainted across all columns, one signal per row. The filter and sort are not re-applied
    // here, so a changed row keeps its place.
    for (int source = first.row(); source <= last.row(); ++source) {
        const int shown = source < shownAt_.size() ? shownAt_.at(source) : -1;
        if (shown >= 0) emit dataChanged(index(shown, 0), index(shown, columnCount() - 1));
    }
}

int ProductTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int ProductTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

const Product& ProductTableModel::productAt(int row) const
{
    return source_->at(rows_.at(row));
}

int ProductTableModel::rowOfProduct(qint64 id) const
{
    // -1 when the product is not in the source or is filtered out.
    const int source = source_->rowOf(id);
    return source >= 0 && source < shownAt_.size() ? shownAt_.at(source) : -1;
}

QStringList ProductTableModel::usablePaths(const QStringList& paths)
{
    // Blank and whitespace-only paths are dropped, and the kept ones keep their untrimmed text.
    QStringList out;
    for (const QString& path : paths)
        if (!path.trimmed().isEmpty()) out << path;
    return out;
}

QString ProductTableModel::cellText(const Product& p, const QString& key) const
{
    // Display text by column key; an unknown key gives an empty string.
    if (key == QLatin1String("name")) return p.name;
    if (key == QLatin1String("barcode")) return p.barcode;
    if (key == QLatin1String("sku")) return p.sku;
    if (key == QLatin1String("description")) return p.description;
    if (key == QLatin1String("unitType")) return p.unitType;
    if (key == QLatin1String("brand")) return p.brand;
    if (key == QLatin1String("supplierInfo")) return p.supplierInfo;
    if (key == QLatin1String("notes")) return p.notes;
    if (key == QLatin1String("reference")) return p.reference.value_or(QString());
    if (key == QLatin1String("tags")) return p.tags.join(QStringLiteral(", "));
    if (key == QLatin1String("stockQuantity"))
        return QString::number(p.stockQuantity, 'f', 2) + QStringLiteral(" (") + p.unitType + QLatin1Char(')');
    if (key == QLatin1String("sellingPrice")) return money(currency_, p.sellingPrice);
    if (key == QLatin1String("purchasePrice")) return money(currency_, p.purchasePrice);
    if (key == QLatin1String("profit")) return money(currency_, p.sellingPrice - p.purchasePrice);
    if (key == QLatin1String("ttcPrice")) return money(currency_, p.ttcPrice);
    if (key == QLatin1String("wholesalePrice")) return money(currency_, p.wholesalePrice);
    if (key == QLatin1String("semiWholesalePrice")) return money(currency_, p.semiWholesalePrice);
    if (key == QLatin1String("superWholesalePrice")) return money(currency_, p.superWholesalePrice);
    if (key == QLatin1String("marginAmount")) return money(currency_, p.marginAmount);
    if (key == QLatin1String("marginPercentage")) return twoDecimalPercent(p.marginPercentage);
    if (key == QLatin1String("discountPercentage")) return twoDecimalPercent(p.discountPercentage);
    // A tax rate of 19 shows as "19.0 %", and 19.25 as "19.25 %".
    if (key == QLatin1String("taxRate")) return plainDecimal(p.taxRate) + QStringLiteral(" %");
    if (key == QLatin1String("minStockAlert")) return grouped(p.minStockAlert);
    if (key == QLatin1String("category")) {
        const auto found = categoryNames_.constFind(p.categoryId);
        // A category id missing from categoryNames_ shows "Uncategorized"; the sort uses an empty
        // name for it instead.
        return found == categoryNames_.constEnd() ? QStringLiteral("Uncategorized") : *found;
    }
    if (key == QLatin1String("isDiscounted")) return yesNo(p.isDiscounted);
    if (key == QLatin1String("dailyPriceUpdate")) return yesNo(p.dailyPriceUpdate);
    if (key == QLatin1String("isWeighted")) return yesNo(p.isWeighted);
    if (key == QLatin1String("isMatierePremiere")) return yesNo(p.isMatierePremiere);
    if (key == QLatin1String("isSallable")) return yesNo(p.isSallable);
    if (key == QLatin1String("isActive")) return yesNo(p.isActive);
    if (key == QLatin1String("creationDate")) return dayText(p.creationDate);
    if (key == QLatin1String("lastUpdate")) return dayText(p.lastUpdate);
    // Counts use the same rounded, grouped form as minStockAlert.
    if (key == QLatin1String("variantsCount")) return grouped(double(p.variants.size()));
    if (key == QLatin1String("collisageCount")) return grouped(double(p.collisage.size()));
    if (key == QLatin1String("expiryDate")) {
        if (!p.expiryDate || !p.expiryDate->isValid()) return QStringLiteral("—");
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 seconds = now.secsTo(*p.expiryDate);
        const bool expired = *p.expiryDate < now;
        // soon means not yet past and less than 691200 seconds (eight days) away.
        const bool soon = !expired && seconds < 691200;
        // seconds is negative for a past date. Thirty hours ahead gives 1 day, thirty hours past
        // gives -1, and anything less than a day past gives 0.
        const qint64 days = seconds / 86400;  // truncated toward zero
        QString label;
        // A date past by under a day reads as today. Other past dates and soon dates get the
        // signed day count, for example "(2 Day)" or "(-3 Day)". Later dates get no label.
        if (expired && days == 0) label = tr3(QStringLiteral("Aujourd'hui"), QStringLiteral("Today"), QStringLiteral("اليوم"));
        else if (expired || soon)
            label = QStringLiteral("(%1 %2)").arg(days).arg(tr3(QStringLiteral("Jour"), QStringLiteral("Day"), QStringLiteral("يوم")));
        const QString date = p.expiryDate->toString(QStringLiteral("dd/MM/yyyy"));
        // Without a label the date keeps a leading space.
        return label.isEmpty() ? QStringLiteral(" ") + date : label + QLatin1Char(' ') + date;
    }
    return {};
}

QVariant ProductTableModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range indexes answer an empty QVariant before productAt is reached.
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size()) return {};
    const Product& p = productAt(index.row());
    const QString& key = columns_.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(p, key);
    case Qt::EditRole:
        if (key == QLatin1String("name")) return p.name;
        if (key == QLatin1String("barcode")) return p.barcode;
        // Number fields edit as the bare number, without currency or percent sign, so strictNumber
        // can read the text back; a selling price of 12.5 edits as "12.50".
        if (key == QLatin1String("sellingPrice")) return QString::number(p.sellingPrice, 'f', 2);
        if (key == QLatin1String("purchasePrice")) return QString::number(p.purchasePrice, 'f', 2);
        // minStockAlert shows rounded and grouped, but edits at full precision.
        if (key == QLatin1String("minStockAlert")) return QString::number(p.minStockAlert, 'g', 15);
        if (key == QLatin1String("ttcPrice")) return QString::number(p.ttcPrice, 'f', 2);
        if (key == QLatin1String("wholesalePrice")) return QString::number(p.wholesalePrice, 'f', 2);
        if (key == QLatin1String("semiWholesalePrice")) return QString::number(p.semiWholesalePrice, 'f', 2);
        if (key == QLatin1String("superWholesalePrice")) return QString::number(p.superWholesalePrice, 'f', 2);
        if (key == QLatin1String("marginPercentage")) return QString::number(p.marginPercentage, 'f', 2);
        if (key == QLatin1String("marginAmount")) return QString::number(p.marginAmount, 'f', 2);
        if (key == QLatin1String("discountPercentage")) return QString::number(p.discountPercentage, 'f', 2);
        // Other columns edit with their display text.
        return cellText(p, key);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ToolTipRole:
        // Only the long text columns have tooltips.
        if (key == QLatin1String("name") || key == QLatin1String("description") || key == QLatin1String("notes"))
            return cellText(p, key);
        return {};
    case KeyRole:
        return key;
    case ProductIdRole:
        return p.id;
    case ImagePathsRole:
        return usablePaths(p.imagePaths);
    case ImageRole: {
        const QStringList paths = usablePaths(p.imagePaths);
        // With no usable path the answer is an empty string, not an empty QVariant.
        if (paths.isEmpty()) return QString();
        // imageTick_ modulo the path count picks the path; for example, tick 7 with 3 paths shows
        // the second one.
        return paths.at(imageTick_ % paths.size());
    }
    case ToneRole:
        if (key == QLatin1String("stockQuantity")) {
            // Stock tones: exactly 0 gives 0, above the alert level gives 1, and anything else
            // gives 2.
            if (p.stockQuantity == 0) return 0;
            return p.stockQuantity > p.minStockAlert ? 1 : 2;
        }
        if (key == QLatin1String("expiryDate")) {
            // Expiry tones: -1 with no date, 0 when past, 1 within the same eight days as the cell
            // text, 2 when later.
            if (!p.expiryDate || !p.expiryDate->isValid()) return -1;
            const QDateTime now = QDateTime::currentDateTime();
            if (*p.expiryDate < now) return 0;
            return now.secsTo(*p.expiryDate) < 691200 ? 1 : 2;
        }
        // Profit tone: 1 when selling above purchase price, otherwise 0.
        if (key == QLatin1String("profit")) return p.sellingPrice - p.purchasePrice > 0 ? 1 : 0;
        return {};
    default:
        return {};
    }
}

QVariant ProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal headers have data.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return {};
    if (role == Qt::DisplayRole) return productgrid::title(columns_.at(section));
    if (role == KeyRole) return columns_.at(section);
    return {};
}

Qt::ItemFlags ProductTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags out = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Editability comes from the column's spec, and a key without a spec is read-only.
    // columns_.value gives an empty key for a column out of range.
    const productgrid::ColumnSpec* spec = productgrid::spec(columns_.value(index.column()));
    if (spec && !spec->readOnly) out |= Qt::ItemIsEditable;
    return out;
}

bool ProductTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only EditRole edits of editable cells are taken.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    // A copy is edited. The source row changes only if whoever handles editRequested writes it
    // back.
    Product edited = productAt(index.row());
    const QString& key = columns_.at(index.column());
    if (key == QLatin1String("name")) {
        edited.name = value.toString();
    } else if (key == QLatin1String("barcode")) {
        edited.barcode = value.toString();
    } else {
        // Every other key needs a strict number, and text that is not one refuses the edit.
        const std::optional<double> number = strictNumber(value);
        if (!number) return false;
        double* field = nullptr;
        if (key == QLatin1String("sellingPrice")) field = &edited.sellingPrice;
        else if (key == QLatin1String("purchasePrice")) field = &edited.purchasePrice;
        else if (key == QLatin1String("minStockAlert")) field = &edited.minStockAlert;
        else if (key == QLatin1String("ttcPrice")) field = &edited.ttcPrice;
        else if (key == QLatin1String("wholesalePrice")) field = &edited.wholesalePrice;
        else if (key == QLatin1String("semiWholesalePrice")) field = &edited.semiWholesalePrice;
        else if (key == QLatin1String("superWholesalePrice")) field = &edited.superWholesalePrice;
        else if (key == QLatin1String("marginPercentage")) field = &edited.marginPercentage;
        else if (key == QLatin1String("marginAmount")) field = &edited.marginAmount;
        else if (key == QLatin1String("discountPercentage")) field = &edited.discountPercentage;
        // A key that is editable but names no number field here is refused.
        if (!field) return false;
        // An unchanged number is refused, so no edit is sent.
        if (*field == *number) return false;
        *field = *number;
    }
    // For name and barcode, an unchanged value is refused the same way; number keys never reach
    // this refusal.
    if (edited.name == productAt(index.row()).name && edited.barcode == productAt(index.row()).barcode
        && key.size() && (key == QLatin1String("name") || key == QLatin1String("barcode")))
        return false;
    // The copy is stamped with the edit time before it is sent.
    edited.lastUpdate = QDateTime::currentDateTime();
    emit editRequested(edited);
    // true means the edit was sent out, not that it was saved.
    return true;
}
