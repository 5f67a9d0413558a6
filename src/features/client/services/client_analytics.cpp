/*
 * Computes the figures the client analytics screen shows from per-client rows, where the row
 * readers turn absent or unreadable values into 0. totalsOf sums the rows into the averages A and
 * V, and tierOf, segmentsOf and recommendations classify rows against those averages, so the
 * totals must come from the same rows first. sortRows orders the rows in place, and because
 * recommendations takes the first matches in row order, the sort applied before it decides its
 * examples. exportRows and numberText write the CSV cells, and money formats amounts in the active
 * language's locale.
 */
#include "features/client/services/client_analytics.h"

#include "core/l10n/app_localizations.h"
#include "features/client/services/client_export.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace clientanalytics {

namespace {

// Any value that is absent, null or not convertible to a double, such as the text "abc", reads as
// 0.
double number(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QLatin1String(key));
    if (!v.isValid() || v.isNull()) return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0;
}

// A value as the export writes it: whole numbers plain, floating-point
// values always with their decimal point.
QString numberText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QStringLiteral("0");
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // The shortest form writes 1500.0 as "1500", so ".0" is appended to give "1500.0". "2.5"
        // stays as it is, and an exponent form such as "1e+20" is left alone. The isfinite test
        // keeps infinities and NaN without an added point.
        QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
        if (std::isfinite(d) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    // Integer and text values go out as their plain text.
    default: return v.toString();
    }
}

QLocale activeLocale()
{
    return QLocale(AppLocalizations::of().localeName());
}

}  // namespace

QString keyName(SortKey key)
{
    switch (key) {
    case SortKey::spent: return QStringLiteral("spent");
    case SortKey::transactions: return QStringLiteral("transactions");
    case SortKey::aov: return QStringLiteral("aov");
    case SortKey::name: return QStringLiteral("name");
    }
    // Reached only for a value outside the enum's four names.
    return QStringLiteral("spent");
}

QString nameOf(const QVariantMap& row)
{
    const QVariant v = row.value(QStringLiteral("name"));
    return v.isNull() ? QString() : v.toString();
}

double spentOf(const QVariantMap& row) { return number(row, "total_spent"); }
double averageOrderOf(const QVariantMap& row) { return number(row, "average_order_value"); }
double contributionOf(const QVariantMap& row) { return number(row, "contribution_percentage"); }

qint64 transactionsOf(const QVariantMap& row)
{
    const QVariant v = row.value(QStringLiteral("transaction_count"));
    if (!v.isValid() || v.isNull()) return 0;
    bool ok = false;
    // Because the value is read through its text, a value such as "2.5" fails the whole-number
    // parse and counts as 0.
    const qint64 n = v.toString().toLongLong(&ok);
    return ok ? n : 0;
}

QString transactionsText(const QVariantMap& row)
{
    const QVariant v = row.value(QStringLiteral("transaction_count"));
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

Totals totalsOf(const QList<QVariantMap>& rows)
{
    // Example: rows spending 300 and 100 with 3 and 1 sales give T = 400, N = 2, A = 200 and V =
    // 100. An empty list leaves every figure at 0.
    Totals t;
    for (const QVariantMap& row : rows) {
        t.spent += spentOf(row);
        t.transactions += transactionsOf(row);
    }
    t.clients = int(rows.size());
    t.averageSpent = t.clients > 0 ? t.spent / t.clients : 0;
    t.averageOrder = t.transactions >= 1 ? t.spent / double(t.transactions) : 0;
    return t;
}

Tier tierOf(double spent, double averageSpent)
{
    if (std::isnan(spent)) return Tier::regular;
    // Example with an average of 200: a total of 400 or more is VIP, 200 up to below 400 is
    // Premium, and below 200 is Regular. When the average is 0, any non-negative total is VIP.
    if (spent >= 2 * averageSpent) return Tier::vip;
    if (spent >= averageSpent) return Tier::premium;
    return Tier::regular;
}

QString tierWord(Tier tier)
{
    switch (tier) {
    case Tier::vip: return QStringLiteral("VIP");
    case Tier::premium: return QStringLiteral("Premium");
    case Tier::regular: return QStringLiteral("Regular");
    }
    return QStringLiteral("Regular");
}

Segments segmentsOf(const QList<QVariantMap>& rows, const Totals& totals)
{
    Segments s;
    for (const QVariantMap& row : rows) {
        switch (tierOf(spentOf(row), totals.averageSpent)) {
        case Tier::vip: ++s.vip; break;
        case Tier::premium: ++s.premium; break;
        case Tier::regular: break;
        }
    }
    // Regular is found by subtraction, so the three counts add up to totals.clients whenever the
    // totals came from the same rows.
    s.regular = totals.clients - s.vip - s.premium;
    return s;
}

QString shareText(int count, int total)
{
    // Example: 3 of 8 gives 37.5, written "37.5%".
    const double share = total > 0 ? 100.0 * count / total : 0.0;
    return QString::number(share, 'f', 1) + QLatin1Char('%');
}

void sortRows(QList<QVariantMap>& rows, SortKey key, bool ascending)
{
    auto less = [key](const QVariantMap& a, const QVariantMap& b) {
        switch (key) {
        case SortKey::spent: return spentOf(a) < spentOf(b);
        case SortKey::transactions: return transactionsOf(a) < transactionsOf(b);
        case SortKey::aov: return averageOrderOf(a) < averageOrderOf(b);
        case SortKey::name: return nameOf(a) < nameOf(b);  // code unit by code unit
        }
        return false;
    };
    // Both directions use a stable sort, and descending swaps the arguments rather than reversing
    // the result, so rows with equal keys keep their input order either way.
    if (ascending) std::stable_sort(rows.begin(), rows.end(), less);
    else std::stable_sort(rows.begin(), rows.end(), [&](const QVariantMap& a, const QVariantMap& b) { return less(b, a); });
}

QList<ActionCard> recommendations(const QList<QVariantMap>& rows, const Totals& totals,
                                  const std::function<QString(double)>& money)
{
    auto firstThree = [&rows](const std::function<bool(const QVariantMap&)>& test,
                              const std::function<QString(const QVariantMap&)>& line) {
        QStringList out;
        for (const QVariantMap& row : rows) {
            // The scan stops at three matches and takes them in the rows' current order, so the
            // examples depend on the sort applied before.
            if (out.size() == 3) break;
            if (test(row)) out << line(row);
        }
        return out;
    };
    // A right-to-left name is isolated, so that the figures after it keep
    // their place in the line.
    auto nameOf = [](const QVariantMap& r) {
        const QString name = clientanalytics::nameOf(r);
        return name.isRightToLeft() ? QChar(0x2068) + name + QChar(0x2069) : name;
    };
    const double a = totals.averageSpent;
    const double v = totals.averageOrder;
    const QString dot = QStringLiteral(" • ");

    ActionCard vip{ActionCard::Kind::protectVip, QStringLiteral("Protect your VIP base"), {}, {}};
    vip.examples = firstThree([a](const QVariantMap& r) { return spentOf(r) >= 2 * a; },
                              [&](const QVariantMap& r) { return nameOf(r) + dot + money(spentOf(r)); });
    // The number in each message is the count of examples, so it is at most three.
    vip.message = vip.examples.isEmpty()
                      ? QStringLiteral("No VIP cluster stands out yet. Keep tracking high-value buyers as they emerge.")
                      : QString::number(vip.examples.size())
                            + QStringLiteral(" clients are carrying a large share of revenue. Consider loyalty perks or "
                                             "proactive check-ins.");

    ActionCard ticket{ActionCard::Kind::followUpHighTicket, QStringLiteral("Follow up high-ticket clients"), {}, {}};
    // With V = 100, a row qualifies from an average order of 135 upward with at most two sales.
    ticket.examples = firstThree(
        [v](const QVariantMap& r) { return averageOrderOf(r) >= 1.35 * v && transactionsOf(r) <= 2; },
        [&](const QVariantMap& r) { return nameOf(r) + dot + transactionsText(r) + QStringLiteral(" visits"); });
    ticket.message = ticket.examples.isEmpty()
                         ? QStringLiteral("The current mix is balanced, with no obvious one-off high-ticket clients to recover.")
                         : QString::number(ticket.examples.size())
                               + QStringLiteral(" clients spend a lot per visit but come infrequently. They are strong "
                                                "candidates for outreach.");

    ActionCard near{ActionCard::Kind::pushNearPremium, QStringLiteral("Push near-premium clients"), {}, {}};
    // With A = 200, the band runs from 160 up to but not including 200, just below the Premium
    // threshold.
    near.examples = firstThree([a](const QVariantMap& r) { return spentOf(r) >= 0.8 * a && spentOf(r) < a; },
                               [&](const QVariantMap& r) { return nameOf(r) + dot + money(spentOf(r)); });
    near.message = near.examples.isEmpty()
                       ? QStringLiteral("There are no obvious near-premium clients in this range yet.")
                       : QString::number(near.examples.size())
                             + QStringLiteral(" clients are close to your average spend benchmark and may respond well "
                                              "to bundles or targeted offers.");
    return {vip, ticket, near};
}

QString barLabel(const QString& name)
{
    // The length counts UTF-16 code units: a 16-unit name becomes its first 15 units plus "...",
    // while a 15-unit name stays whole.
    return name.size() > 15 ? name.left(15) + QStringLiteral("...") : name;
}

QList<QStringList> exportRows(const QList<QVariantMap>& rows)
{
    QList<QStringList> out;
    out << QStringList{
        tr3(QStringLiteral("Nom du client"), QStringLiteral("Client Name"), QStringLiteral("اسم العميل")),
        tr3(QStringLiteral("Total dépensé"), QStringLiteral("Total Spent"), QStringLiteral("إجمالي الإنفاق")),
        tr3(QStringLiteral("Transactions"), QStringLiteral("Transactions"), QStringLiteral("المعاملات")),
        tr3(QStringLiteral("Valeur moyenne des commandes"), QStringLiteral("Average Order Value"),
            QStringLiteral("متوسط قيمة الطلب")),
        tr3(QStringLiteral("Contribution"), QStringLiteral("Contribution"), QStringLiteral("المساهمة"))};
    for (const QVariantMap& row : rows) {
        // Only the name goes through neutralised; the figures are written by numberText without
        // locale formatting.
        out << QStringList{clientexport::neutralised(nameOf(row)), numberText(row.value(QStringLiteral("total_spent"))),
                           numberText(row.value(QStringLiteral("transaction_count"))),
                           numberText(row.value(QStringLiteral("average_order_value"))),
                           numberText(row.value(QStringLiteral("contribution_percentage")))};
    }
    return out;
}

QString exportFileName(const QDate& day)
{
    return QStringLiteral("quillmark_client_analytics_") + day.toString(QStringLiteral("yyyy-MM-dd"))
           + QStringLiteral(".csv");
}

QString money(double amount, const QString& currency)
{
    // An empty currency text falls back to "DZD" as the symbol.
    const QString symbol = currency.isEmpty() ? QStringLiteral("DZD") : currency;
    // The absolute value is formatted and the minus is put in front, so a negative amount reads as
    // "-" before the locale's currency text, whatever negative format the locale has. For example,
    // -12.5 becomes "-" plus the text for 12.50.
    const QString text = activeLocale().toCurrencyString(std::fabs(amount), symbol, 2);
    return amount < 0 ? QStringLiteral("-") + text : text;
}

}  // namespace clientanalytics
