/*
 * Holds a till's state for the UI and emits changed after each update: balance, the selected day's
 * movements and balances, extraction reasons, a count of running operations, and an error text.
 * Loads run through cashtask::run. Each kind of load has its own ticket counter, so only the
 * latest request's result is applied. A write runs its work and then reloads the balance, the day
 * and optionally the reasons in the same task, and applyReload advances the tickets so that older
 * loads still in flight are discarded. setPosId must give a terminal first; without one, loads
 * only set an error and writes return a failed future.
 */
#include "features/cash/providers/cash_register_provider.h"

#include "core/database/database_helper.h"
#include "core/l10n/app_localizations.h"
#include "core/services/online_sync/online_sync_gateway.h"
#include "core/data/cash_register_controller.h"
#include "features/cash/controllers/depense_controller.h"
#include "features/cash/providers/holder_task.h"

#include <QtConcurrent>
#include <algorithm>
#include <stdexcept>

// A part left empty was not read, and applyDay then keeps the previous value for it.
struct CashRegisterProvider::Day
{
    std::optional<QList<CashMovement>> transactions;
    std::optional<double> morning;
    std::optional<double> endOfDay;
    std::optional<QString> error;
};

// error holds the last failure of the balance or reasons reads; a failure while reading the day
// stays in day.error.
struct CashRegisterProvider::Reload
{
    std::optional<double> balance;
    Day day;
    std::optional<QStringList> reasons;
    std::optional<QString> error;
};

CashRegisterProvider::CashRegisterProvider(QObject* parent) : QObject(parent) {}

CashRegisterProvider::~CashRegisterProvider() = default;

// Sums the amounts of the loaded "card_charge" movements; with none, the total is 0.
double CashRegisterProvider::totalCardCharges() const
{
    double total = 0;
    for (const CashTransaction& t : transactions_)
        if (t.transactionType == QLatin1String("card_charge")) total += t.amount;
    return total;
}

QString CashRegisterProvider::genericMessage()
{
    return AppLocalizations::of().text(QStringLiteral("Une erreur s'est produite"), QStringLiteral("An error occurred"),
                                       QStringLiteral("حدث خطأ"));
}

// Checks known substrings in order, and the first match wins. An error containing both "Invalid
// user_id" and "Database connection error" gives the invalid-user text. Anything unmatched gives
// the generic message.
QString CashRegisterProvider::mapErrorToMessage(const QString& error)
{
    const AppLocalizations& l = AppLocalizations::of();
    if (error.contains(QLatin1String("Invalid user_id")))
        return l.text(QStringLiteral("Utilisateur invalide. Veuillez vous reconnecter."),
                      QStringLiteral("Invalid user. Please log in again."),
                      QStringLiteral("مستخدم غير صالح. الرجاء تسجيل الدخول مرة أخرى."));
    if (error.contains(QLatin1String("Database connection error")) || error.contains(QLatin1String("Connection is closing down")))
        return l.text(QStringLiteral("Impossible de se connecter à la base de données. Vérifiez votre réseau."),
                      QStringLiteral("Unable to connect to the database. Please check your network."),
                      QStringLiteral("غير قادر على الاتصال بالقاعدة. تحقق من شبكتك."));
    if (error.contains(QLatin1String("Recette amount exceeds current balance")))
        return l.text(QStringLiteral("Solde insuffisant pour le retrait"), QStringLiteral("Insufficient balance for extraction"),
                      QStringLiteral("الرصيد غير كافٍ للسحب"));
    return genericMessage();
}

// Each begin is paired with an end so that overlapping operations are counted. Starting an
// operation clears the previous error.
void CashRegisterProvider::begin()
{
    ++running_;
    error_.reset();
    emit changed();
}

void CashRegisterProvider::end()
{
    // Clamped at 0 because the watch handlers reset running_ to 0 while tasks may still be ending.
    running_ = std::max(0, running_ - 1);
    emit changed();
}

void CashRegisterProvider::setPosId(std::optional<qint64> id)
{
    // Ids below 1 count as no terminal.
    posId_ = (id && *id >= 1) ? id : std::nullopt;
    emit changed();
}

// Sets the generic error either way. Loads get a ready future; writes get a future carrying a
// std::logic_error with the given text.
QFuture<void> CashRegisterProvider::missingTerminal(bool throwing, const char* text)
{
    error_ = genericMessage();
    emit changed();
    if (!throwing) return QtFuture::makeReadyFuture();
    QFutureInterface<void> failed(QFutureInterfaceBase::Started);
    failed.reportException(std::make_exception_ptr(std::logic_error(text)));
    failed.reportFinished();
    return failed.future();
}

QFuture<void> CashRegisterProvider::loadCurrentBalance()
{
    if (!posId_) return missingTerminal(false, "");
    const qint64 posId = *posId_;
    // The ticket is compared on completion. A newer load, or a write's reload, makes this result
    // stale, but end() still runs.
    const quint64 ticket = ++balanceTicket_;
    begin();
    return cashtask::run(
        this, [posId] { return CashRegisterController().getCurrentBalance(posId); },
        [this, ticket](double balance) {
            if (ticket == balanceTicket_) currentBalance_ = balance;
            end();
        },
        [this](const QString& text) {
            // The error is shown even when the failed load was already stale.
            error_ = mapErrorToMessage(text);
            end();
        },
        false);
}

CashRegisterProvider::Day CashRegisterProvider::readDay(const QDate& date, qint64 posId)
{
    Day day;
    try {
        CashRegisterController controller;
        auto connection = controller.getConnection();
        day.transactions = controller.getDailyTransactions(date, posId);
        day.morning = controller.getMorningBalance(date, *connection, posId);
        // With no movements, the end-of-day balance equals the morning balance and no further
        // query is made.
        day.endOfDay = day.transactions->isEmpty() ? *day.morning
                                                   : controller.getEndOfDayBalance(date, *connection, posId);
    } catch (const std::exception& e) {
        day.error = QString::fromUtf8(e.what());
    }
    return day;
}

void CashRegisterProvider::applyDay(const Day& day)
{
    if (day.transactions) transactions_ = *day.transactions;
    if (day.morning) morningBalance_ = *day.morning;
    if (day.endOfDay) endOfDayBalance_ = *day.endOfDay;
    // The difference is recomputed from the current values, including parts this day did not read.
    balanceDifference_ = endOfDayBalance_ - morningBalance_;
    if (day.error) error_ = mapErrorToMessage(*day.error);
}

void CashRegisterProvider::setSelectedDate(const QDate& day)
{
    loadDailyReportData(day);
}

QFuture<void> CashRegisterProvider::loadDailyReportData(const QDate& date)
{
    if (!posId_) return missingTerminal(false, "");
    const qint64 posId = *posId_;
    const quint64 ticket = ++dayTicket_;
    // The selected date is set before the load finishes, so a write issued meanwhile reloads this
    // day.
    selectedDate_ = QDateTime(date, QTime(0, 0));
    begin();
    return cashtask::run(
        this, [date, posId] { return readDay(date, posId); },
        [this, ticket](const Day& day) {
            if (ticket == dayTicket_) applyDay(day);
            end();
        },
        [this](const QString& text) {
            error_ = mapErrorToMessage(text);
            end();
        },
        false);
}

QFuture<void> CashRegisterProvider::loadExtractionReasons()
{
    if (!posId_) return missingTerminal(false, "");
    const qint64 posId = *posId_;
    const quint64 ticket = ++reasonsTicket_;
    // There is no begin or end here, so reasons loads never count as running.
    return cashtask::run(
        this, [posId] { return CashRegisterController().getExtractionReasons(posId); },
        [this, ticket](const QStringList& reasons) {
            if (ticket == reasonsTicket_) extractionReasons_ = reasons;
            emit changed();
        },
        [this](const QString& text) {
            error_ = mapErrorToMessage(text);
            emit changed();
        },
        false);
}

CashRegisterProvider::Reload CashRegisterProvider::reloadAfterWrite(const QDate& date, qint64 posId, bool withReasons)
{
    Reload reload;
    try {
        // A balance failure does not stop the day and reasons reads.
        reload.balance = CashRegisterController().getCurrentBalance(posId);
    } catch (const std::exception& e) {
        reload.error = QString::fromUtf8(e.what());
    }
    reload.day = readDay(date, posId);
    if (withReasons) {
        try {
            reload.reasons = CashRegisterController().getExtractionReasons(posId);
        } catch (const std::exception& e) {
            reload.error = QString::fromUtf8(e.what());
        }
    }
    return reload;
}

void CashRegisterProvider::applyReload(const Reload& reload)
{
    // The write's reload is newer than any load asked before it.
    ++balanceTicket_;
    ++dayTicket_;
    if (reload.balance) currentBalance_ = *reload.balance;
    applyDay(reload.day);
    if (reload.reasons) {
        // The reasons ticket advances only when reasons were actually read.
        ++reasonsTicket_;
        extractionReasons_ = *reload.reasons;
    }
    // When both the day and another read failed, this message replaces the day's.
    if (reload.error) error_ = mapErrorToMessage(*reload.error);
}

QFuture<void> CashRegisterProvider::write(std::function<void(qint64)> work, bool withReasons, const char* noTerminal)
{
    // Unlike loads, writes fail through their future when there is no terminal.
    if (!posId_) return missingTerminal(true, noTerminal);
    const qint64 posId = *posId_;
    // The day is fixed when the write is asked for, not when it finishes.
    const QDate day = selectedDate_.date();
    begin();
    return cashtask::run(
        this,
        [work = std::move(work), posId, day, withReasons] {
            work(posId);  // a failure here is the write's; the reload only reports
            return reloadAfterWrite(day, posId, withReasons);
        },
        [this](const Reload& reload) {
            applyReload(reload);
            end();
        },
        [this](const QString& text) {
            error_ = mapErrorToMessage(text);
            end();
        },
        true);
}

QFuture<void> CashRegisterProvider::addTransaction(const CashTransaction& movement)
{
    // Only extraction and expense movements also reload the reasons list.
    const bool withReasons = movement.transactionType == QLatin1String("extraction")
        || movement.transactionType == QLatin1String("expense");
    return write([movement](qint64 posId) { CashRegisterController().addTransaction(movement, posId); }, withReasons,
                 "Cash register: no valid POS terminal (select a POS in Cash register or fix POS activation).");
}

QFuture<void> CashRegisterProvider::addExpense(const Depense& depense)
{
    // DepenseController writes the expense and its till movement together. The reasons list is
    // always reloaded afterwards.
    return write([depense](qint64 posId) { DepenseController().addDepenseWithCashMovement(depense, posId); }, true,
                 "Cash register: no valid POS terminal (select a POS in Cash register or fix POS activation).");
}

QFuture<void> CashRegisterProvider::closeDailyReceipt(qint64 userId, double amount,
                                                      const std::optional<QString>& description)
{
    return write([userId, amount, description](qint64 posId) {
        CashRegisterController().closeDailyReceipt(userId, posId, amount, description);
    }, false, "Cash register: no valid POS terminal for daily closure.");
}

void CashRegisterProvider::startCashTransactionsCloudStreamForMobile()
{
    // Any earlier watch is cancelled first, so only one stream updates this object.
    stopCashTransactionsCloudStreamForMobile();
    if (!posId_) return;
    OnlineSyncGateway& gateway = OnlineSyncGateway::instance();
    if (!gateway.isConfigured()) {
        error_ = QStringLiteral("Store is not configured for cloud sync");
        emit changed();
        return;
    }
    begin();
    watch_ = gateway.watchRowsForMobile(QStringLiteral("transaction_date"), QStringLiteral("cash_register_transactions"),
                                        {{QStringLiteral("pos_id"), *posId_}}, false);
    // When no watch could be created, the running count is ended without setting an error.
    if (!watch_) {
        end();
        return;
    }
    connect(watch_.get(), &HostedRowsWatch::rowsChanged, this, [this](const QList<QVariantMap>& rows) {
        applyHostedRows(rows);
    });
    connect(watch_.get(), &HostedRowsWatch::failed, this, [this](const QString& text) {
        error_ = text;
        // A watch failure sets running_ to 0 at once, which ends the indicator of every pending
        // operation.
        running_ = 0;
        emit changed();
    });
}

void CashRegisterProvider::applyHostedRows(const QList<QVariantMap>& rows)
{
    QList<CashMovement> list;
    for (const QVariantMap& row : rows) {
        try {
            list << CashMovement(CashTransaction::fromMap(row));
        } catch (const std::exception&) {
            // A hosted row of another shape is left out.
        }
    }
    transactions_ = list;
    // The first row's balanceAfter becomes the current balance; an empty list gives 0.
    currentBalance_ = list.isEmpty() ? 0 : list.first().balanceAfter;
    const QDateTime start(selectedDate_.date(), QTime(0, 0));
    const QDateTime stop = start.addDays(1);
    std::optional<CashMovement> before, within;
    // The morning balance is the latest movement before the selected day's midnight, and the end
    // of day is the latest movement within the day. Rows at D-1 18:00 (balance after 100) and D
    // 10:00 (balance after 150) give a morning of 100, an end of 150 and a difference of 50.
    for (const CashMovement& t : list) {
        if (t.transactionDate < start) {
            if (!before || t.transactionDate > before->transactionDate) before = t;
        } else if (t.transactionDate < stop) {
            if (!within || t.transactionDate > within->transactionDate) within = t;
        }
    }
    morningBalance_ = before ? before->balanceAfter : 0;
    endOfDayBalance_ = within ? within->balanceAfter : morningBalance_;
    balanceDifference_ = endOfDayBalance_ - morningBalance_;
    // Arriving rows count as the end of loading and clear any error.
    running_ = 0;
    error_.reset();
    emit changed();
}

void CashRegisterProvider::stopCashTransactionsCloudStreamForMobile()
{
    // The watch is cancelled before it is released.
    if (watch_) {
        watch_->cancel();
        watch_.reset();
    }
}

void CashRegisterProvider::dispose()
{
    stopCashTransactionsCloudStreamForMobile();
    // Closes the cash register connection after stopping the stream.
    CashRegisterController::closeConnection();
}
