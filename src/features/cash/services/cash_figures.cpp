/*
 * Pure helpers behind the cash views. merge builds one newest-first Entry list from register
 * movements and expenses, applyFilters narrows that list with the matches predicates, and
 * calculateTotal, netFlow, chartValues, breakdown and reportFigures sum it in different ways. The
 * formatting helpers turn amounts into currency text, parse typed amounts and clean file names.
 * The only held state is two static key lists, and the app language is read again on each money
 * call.
 */
#include "features/cash/services/cash_figures.h"

#include "core/l10n/app_localizations.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace cashfig {

bool Entry::isIncoming() const
{
    // Only non-expense entries typed deposit or sale count as incoming; extraction, closure and
    // card_charge never do.
    return !isExpense
        && (movement.transactionType == QLatin1String("deposit") || movement.transactionType == QLatin1String("sale"));
}

// A movement pointing at an expense that is also in depenses is dropped, so that expense appears
// once, as its Depense entry; for example, a movement with depenseId 7 disappears when depenses
// holds id 7. Expenses without an id can never cause a drop.
QList<Entry> merge(const QList<CashMovement>& movements, const QList<Depense>& depenses)
{
    QSet<qint64> held;
    for (const Depense& d : depenses)
        if (d.id) held.insert(*d.id);
    QList<Entry> out;
    out.reserve(movements.size() + depenses.size());
    for (const CashMovement& m : movements) {
        if (m.depenseId && held.contains(*m.depenseId)) continue;
        Entry e;
        e.movement = m;
        out << e;
    }
    for (const Depense& d : depenses) {
        Entry e;
        e.isExpense = true;
        e.depense = d;
        out << e;
    }
    // stable_sort keeps input order among equal timestamps: movements stay ahead of expenses, each
    // in their original order.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.when() > b.when(); });
    return out;
}

bool Filters::isActive() const
{
    // The filters count as active when the payment type is not all, any optional is set, or the
    // search has non-space text.
    return paymentType != QLatin1String("all") || clientName || userId || from || to || !search.trimmed().isEmpty();
}

const QStringList& paymentTypeOptions()
{
    static const QStringList keys = {"all", "sale", "sale_card", "sale_cash", "deposit", "extraction",
                                     "closure", "expense", "card_charge"};
    return keys;
}

// "expense" matches only expense entries, and expense entries match no other key except all.
// sale_card and sale_cash split sales by the cashledger card-sale check, and any other key is
// compared directly with the movement type.
bool matchesPaymentType(const Entry& e, const QString& key)
{
    if (key == QLatin1String("all")) return true;
    if (e.isExpense) return key == QLatin1String("expense");
    if (key == QLatin1String("expense")) return false;
    const bool sale = e.movement.transactionType == QLatin1String("sale");
    if (key == QLatin1String("sale_card")) return sale && cashledger::isQuillmarkCardSale(e.movement);
    if (key == QLatin1String("sale_cash")) return sale && !cashledger::isQuillmarkCardSale(e.movement);
    return e.movement.transactionType == key;
}

bool matchesUser(const Entry& e, const std::optional<qint64>& userId)
{
    return !userId || e.userId() == *userId;
}

bool matchesClient(const Entry& e, const std::optional<QString>& clientName)
{
    // Case-insensitive substring search over the description and reason joined by a space; expense
    // entries never match a client filter.
    if (!clientName) return true;
    if (e.isExpense) return false;
    const QString text = e.movement.description.value_or(QString()) + QLatin1Char(' ') + e.movement.reason.value_or(QString());
    return text.toLower().contains(clientName->toLower());
}

bool matchesTime(const Entry& e, const std::optional<QTime>& from, const std::optional<QTime>& to)
{
    const QDateTime when = e.when();
    // Bounds are whole minutes on the entry's own date: from is inclusive from second 0, and to
    // runs through 59.999 seconds; for example, to 14:30 keeps 14:30:45 but drops 14:31:00.
    if (from && when < QDateTime(when.date(), QTime(from->hour(), from->minute(), 0, 0))) return false;
    if (to && when > QDateTime(when.date(), QTime(to->hour(), to->minute(), 59, 999))) return false;
    return true;
}

namespace {
QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}
}  // namespace

// Fields and amounts are joined as text with two decimals, so the query "12.5" matches an amount
// of 12.50 by substring; movements list both the signed and the absolute amount, so "-12" and "12"
// both match -12.00.
bool matchesSearch(const Entry& e, const QString& search)
{
    const QString query = search.trimmed().toLower();
    if (query.isEmpty()) return true;
    QStringList parts;
    if (e.isExpense) {
        parts << e.depense.category << e.depense.description.value_or(QString()) << twoDecimals(e.depense.amount)
              << (e.depense.id ? QString::number(*e.depense.id) : QString());
    } else {
        const CashTransaction& m = e.movement;
        parts << m.transactionType << m.reason.value_or(QString()) << m.description.value_or(QString())
              << twoDecimals(m.amount) << twoDecimals(std::fabs(m.amount)) << twoDecimals(m.balanceAfter)
              << QString::number(m.id);
    }
    return parts.join(QLatin1Char(' ')).toLower().contains(query);
}

QList<Entry> applyFilters(const QList<Entry>& merged, const Filters& f)
{
    QList<Entry> out;
    for (const Entry& e : merged) {
        if (matchesPaymentType(e, f.paymentType) && matchesUser(e, f.userId) && matchesClient(e, f.clientName)
            && matchesTime(e, f.from, f.to) && matchesSearch(e, f.search))
            out << e;
    }
    return out;
}

double calculateTotal(const QList<Entry>& entries, const QString& type)
{
    // For extraction and expense, movement signs are flipped so stored negative withdrawals add up
    // as positive; for example, extractions of -20 and -30 total 50. Expense entries are added as
    // stored and counted only for all and expense.
    const bool outgoing = type == QLatin1String("extraction") || type == QLatin1String("expense");
    double total = 0.0;
    for (const Entry& e : entries) {
        if (e.isExpense) {
            if (type == QLatin1String("all") || type == QLatin1String("expense")) total += e.depense.amount;
        } else if (type == QLatin1String("all") || e.movement.transactionType == type) {
            total += outgoing ? -e.movement.amount : e.movement.amount;
        }
    }
    return total;
}

double netFlow(const QList<Entry>& entries)
{
    // For example, sales 200, deposits 50, extractions stored as -30 (totalling 30) and expenses
    // 20 give 200 + 50 - 30 - 20 = 200.
    return calculateTotal(entries, "sale") + calculateTotal(entries, "deposit") - calculateTotal(entries, "extraction")
        - calculateTotal(entries, "expense");
}

QString typeLabel(const QString& key)
{
    const AppLocalizations& l = AppLocalizations::of();
    // Keys are compared in lower case; unknown keys fall back to capitalized, so "refund" shows as
    // "Refund".
    const QString k = key.toLower();
    if (k == "all") return l.text("Tous", "All", "الكل");
    if (k == "sale") return l.text("vente", "sale", "بيع");
    if (k == "purchase") return l.text("achat", "purchase", "شراء");
    if (k == "deposit") return l.text("Déposer", "Deposit", "إيداع");
    if (k == "extraction") return l.text("retrait", "extraction", "سحب");
    if (k == "closure") return l.text("clôture", "closure", "إغلاق");
    if (k == "expense") return l.text("Dépense", "Expense", "مصروف");
    if (k == "card_charge") return QStringLiteral("Chargement Carte");
    if (k == "sale_card") return l.text("Carte Quillmark", "Quillmark card", "بطاقة Quillmark");
    if (k == "sale_cash") return l.text("Espèces", "Cash", "نقدًا");
    return capitalized(key);
}

QString capitalized(const QString& key)
{
    if (key.isEmpty()) return key;
    return key.left(1).toUpper() + key.mid(1).toLower();
}

const QStringList& chartKeys()
{
    static const QStringList keys = {"sale", "deposit", "extraction", "expense", "card_charge"};
    return keys;
}

QList<double> chartValues(const QList<CashMovement>& movements, const QList<Depense>& depenses)
{
    // Values line up with chartKeys by index, and movements add their absolute amount. Movements
    // typed expense are skipped, so index 3 (expense) is filled only from depenses.
    QList<double> values(chartKeys().size(), 0.0);
    for (const CashTransaction& m : movements) {
        const qsizetype at = chartKeys().indexOf(m.transactionType);
        if (at >= 0 && m.transactionType != QLatin1String("expense")) values[at] += std::fabs(m.amount);
    }
    for (const Depense& d : depenses) values[3] += d.amount;
    return values;
}

QList<std::pair<QString, double>> breakdown(const QList<Entry>& merged)
{
    QList<std::pair<QString, double>> totals;
    // A linear lookup keeps keys in first-seen order; the stable sort then puts the largest total
    // first, and ties keep that order. Movements count by absolute amount.
    auto add = [&totals](const QString& key, double v) {
        for (auto& [k, total] : totals) {
            if (k == key) {
                total += v;
                return;
            }
        }
        totals.append({key, v});
    };
    for (const Entry& e : merged) {
        if (e.isExpense) add(QStringLiteral("expense"), e.depense.amount);
        else add(e.movement.transactionType, std::fabs(e.movement.amount));
    }
    std::stable_sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return totals;
}

ReportFigures reportFigures(const QList<CashMovement>& movements, double totalExpenses)
{
    ReportFigures f;
    for (const CashTransaction& m : movements) {
        // Only sales and deposits above zero and extractions below zero are counted, while
        // card_charge is summed as stored whatever its sign; card top-ups are left out of
        // netCashFlow.
        if (m.transactionType == QLatin1String("sale") && m.amount > 0) f.totalSales += m.amount;
        else if (m.transactionType == QLatin1String("deposit") && m.amount > 0) f.totalDeposits += m.amount;
        else if (m.transactionType == QLatin1String("extraction") && m.amount < 0) f.withdrawals += -m.amount;
        else if (m.transactionType == QLatin1String("card_charge")) f.cardTopUps += m.amount;
    }
    f.expenses = totalExpenses;
    f.netCashFlow = f.totalSales + f.totalDeposits - f.withdrawals - f.expenses;
    return f;
}

namespace {
QLocale activeLocale()
{
    // Any locale code other than fr or ar falls back to US English formatting.
    const QString code = AppLocalizations::of().localeName();
    if (code == QLatin1String("fr")) return QLocale(QLocale::French, QLocale::France);
    if (code == QLatin1String("ar")) return QLocale(QLocale::Arabic, QLocale::Algeria);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}
}  // namespace

QString money(double amount, const QString& currency)
{
    // Negative amounts keep their minus sign (some locales would bracket them).
    const QString text = activeLocale().toCurrencyString(std::fabs(amount), currency, 2);
    return amount < 0 ? QStringLiteral("-") + text : text;
}

QString frenchMoney(double amount, const QString& currency)
{
    // Always French formatting, whatever the app language; the safes screen uses this for its
    // balances.
    const QString text = QLocale(QLocale::French, QLocale::France).toCurrencyString(std::fabs(amount), currency, 2);
    return amount < 0 ? QStringLiteral("-") + text : text;
}

std::optional<double> parseAmount(const QString& text)
{
    const QString t = text.trimmed();
    // Commas are rejected outright instead of being read as decimal or group separators. The C
    // locale parses the rest, and only finite values strictly above zero are returned.
    if (t.isEmpty() || t.contains(QLatin1Char(','))) return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v) || !(v > 0)) return std::nullopt;
    return v;
}

QString safeFileName(const QString& text)
{
    // Whitespace becomes an underscore, control characters and the listed reserved characters are
    // dropped, and leading dots are stripped afterwards; for example, "..my report?" becomes
    // "my_report".
    QString out;
    for (const QChar c : text) {
        if (c.isSpace()) out += QLatin1Char('_');
        else if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) continue;
        else out += c;
    }
    while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
    return out;
}

}  // namespace cashfig
