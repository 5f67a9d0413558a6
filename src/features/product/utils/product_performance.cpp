/*
 * Reads per-product sales rows held as QVariantMap and turns them into totals, sort orders,
 * recommendation cards and formatted labels. Every numeric read goes through number(), so a
 * missing or unreadable field counts as zero. withShares() adds the margin and share entries that
 * recommendations() and the margin sort read; rows that skip it read 0 for both. totalsOf()
 * supplies the averages and overall margin that the recommendation thresholds compare against.
 */
#include "features/product/utils/product_performance.h"

#include "core/l10n/app_localizations.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace productperformance {

namespace {

// A missing key, a value that does not convert, NaN or an infinity all give 0.
double number(const QVariantMap& row, const char* key)
{
    const QVariant value = row.value(QLatin1String(key));
    bool ok = false;
    const double n = value.toDouble(&ok);
    return ok && std::isfinite(n) ? n : 0.0;
}

// Only "fr" and "ar" get their own locale; any other name falls back to US English.
QLocale activeLocale()
{
    const QString code = AppLocalizations::of().localeName();
    if (code == QLatin1String("fr")) return QLocale(QLocale::French, QLocale::France);
    if (code == QLatin1String("ar")) return QLocale(QLocale::Arabic, QLocale::Algeria);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

}  // namespace

QString keyName(SortKey key)
{
    switch (key) {
    case SortKey::quantity: return QStringLiteral("quantity");
    case SortKey::margin: return QStringLiteral("margin");
    case SortKey::name: return QStringLiteral("name");
    case SortKey::revenue: break;
    }
    // Revenue and any value not handled above both name revenue, and keyFromName() maps any
    // unknown name back to revenue, so the two round-trip.
    return QStringLiteral("revenue");
}

SortKey keyFromName(const QString& name)
{
    if (name == QLatin1String("quantity")) return SortKey::quantity;
    if (name == QLatin1String("margin")) return SortKey::margin;
    if (name == QLatin1String("name")) return SortKey::name;
    return SortKey::revenue;
}

double revenueOf(const QVariantMap& row) { return number(row, "total_revenue"); }
double quantityOf(const QVariantMap& row) { return number(row, "total_quantity"); }
double gainOf(const QVariantMap& row) { return number(row, "total_gain"); }
double marginOf(const QVariantMap& row) { return number(row, "profit_margin"); }
double contributionOf(const QVariantMap& row) { return number(row, "contribution_percentage"); }

QString nameOf(const QVariantMap& row)
{
    const QVariant name = row.value(QStringLiteral("name"));
    return name.isNull() ? QString() : name.toString();
}

Totals totalsOf(const QList<QVariantMap>& rows)
{
    Totals t;
    for (const QVariantMap& row : rows) {
        t.revenue += revenueOf(row);
        t.quantity += quantityOf(row);
        t.gain += gainOf(row);
    }
    // The margin comes from the summed figures, not an average of row margins: revenue 200 and
    // gain 50 give 25. With no rows the averages keep their initial values.
    t.margin = t.revenue > 0 ? t.gain / t.revenue * 100.0 : 0.0;
    if (!rows.isEmpty()) {
        t.averageRevenue = t.revenue / double(rows.size());
        t.averageQuantity = t.quantity / double(rows.size());
    }
    return t;
}

void sortRows(QList<QVariantMap>& rows, SortKey key, bool ascending)
{
    auto by = [&](auto value) {
        // A stable sort, and descending swaps the arguments instead of negating the result, so
        // rows with equal values keep their input order either way.
        std::stable_sort(rows.begin(), rows.end(), [&](const QVariantMap& a, const QVariantMap& b) {
            return ascending ? value(a) < value(b) : value(b) < value(a);
        });
    };
    switch (key) {
    case SortKey::revenue: by(revenueOf); break;
    case SortKey::quantity: by(quantityOf); break;
    case SortKey::margin: by(marginOf); break;
    case SortKey::name:
        std::stable_sort(rows.begin(), rows.end(), [&](const QVariantMap& a, const QVariantMap& b) {
            // Compares by character values, not locale collation, so case matters; a null name
            // sorts as the empty string.
            const int c = QString::compare(nameOf(a), nameOf(b), Qt::CaseSensitive);
            return ascending ? c < 0 : c > 0;
        });
        break;
    }
}

QList<QVariantMap> withShares(QList<QVariantMap> rows)
{
    double total = 0;
    for (const QVariantMap& row : rows) total += revenueOf(row);
    for (QVariantMap& row : rows) {
        const double revenue = revenueOf(row);
        // Share of the list's total revenue, and margin on the row's own revenue: revenues 300 and
        // 100 give shares 75 and 25. A zero total or zero revenue gives 0.
        row.insert(QStringLiteral("contribution_percentage"), total > 0 ? revenue / total * 100.0 : 0.0);
        row.insert(QStringLiteral("profit_margin"), revenue > 0 ? gainOf(row) / revenue * 100.0 : 0.0);
    }
    return rows;
}

QList<ActionCard> recommendations(const QList<QVariantMap>& rows, const Totals& totals,
                                  const std::function<QString(double)>& money)
{
    const QString dot = QStringLiteral(" • ");
    // Walks rows in their given order and keeps the first three that qualify, so the sort applied
    // beforehand decides which products appear; each item is the name, a bullet and a detail.
    auto pick = [&](auto qualifies, auto item) {
        QStringList items;
        for (const QVariantMap& row : rows) {
            if (items.size() == 3) break;
            if (qualifies(row)) items << nameOf(row) + dot + item(row);
        }
        return items;
    };
    auto message = [](const QStringList& items, const QString& tail, const QString& none) {
        // The count in the message is the number of items shown, at most 3, not how many rows
        // qualified.
        return items.isEmpty() ? none : QString::number(items.size()) + tail;
    };

    ActionCard fast{ActionCard::Kind::fastMovers, QStringLiteral("Protect fast movers"), {}, {}};
    fast.items = pick([&](const QVariantMap& r) { return quantityOf(r) >= totals.averageQuantity; },
                      [](const QVariantMap& r) {
                          return QString::number(qint64(std::llround(quantityOf(r)))) + QStringLiteral(" sold");
                      });
    fast.message = message(fast.items,
                           QStringLiteral(" products are carrying the sales volume. Keep them stocked and visible."),
                           QStringLiteral("No fast-moving pattern stands out yet."));

    ActionCard hidden{ActionCard::Kind::hiddenWinners, QStringLiteral("Promote hidden margin winners"), {}, {}};
    // A hidden winner has at least the overall margin yet less than 8% of the revenue share.
    hidden.items = pick(
        [&](const QVariantMap& r) { return marginOf(r) >= totals.margin && contributionOf(r) < 8.0; },
        [](const QVariantMap& r) { return QString::number(marginOf(r), 'f', 1) + QStringLiteral("% margin"); });
    hidden.message = message(hidden.items,
                             QStringLiteral(" products have strong margin but low visibility, which makes them good "
                                            "promotion candidates."),
                             QStringLiteral("Margin contribution looks concentrated in your top revenue products."));

    ActionCard weak{ActionCard::Kind::weakPerformers, QStringLiteral("Review weak performers"), {}, {}};
    weak.items = pick(
        [&](const QVariantMap& r) { return revenueOf(r) < 0.35 * totals.averageRevenue || quantityOf(r) <= 1.0; },
        [&](const QVariantMap& r) { return money(revenueOf(r)); });
    weak.message = message(weak.items,
                           QStringLiteral(" products are lagging on sales and may need repricing, repositioning, or "
                                          "reduced purchasing."),
                           QStringLiteral("No major underperformers stand out in this range."));
    return {fast, hidden, weak};
}

QString barLabel(const QString& name)
{
    // Names over 20 characters are cut to 20 and get three dots, so a label is at most 23
    // characters long.
    return name.size() > 20 ? name.left(20) + QStringLiteral("...") : name;
}

QString money(double amount, const QString& currency)
{
    const QString symbol = currency.isEmpty() ? QStringLiteral("DZD") : currency;
    // Negative amounts keep their minus sign (some locales would bracket them).
    const QString text = activeLocale().toCurrencyString(std::fabs(amount), symbol, 2);
    return amount < 0 ? QStringLiteral("-") + text : text;
}

QString percent(double value)
{
    // One decimal, so 12.34 gives 12.3%.
    return QString::number(value, 'f', 1) + QLatin1Char('%');
}

}  // namespace productperformance
