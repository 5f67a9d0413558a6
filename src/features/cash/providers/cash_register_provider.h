#pragma once

#include "core/models/cash_transaction.h"
#include "features/cash/models/depense.h"

#include <QDate>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class HostedRowsWatch;

// The cash ledger of the selected terminal as the screens see it: its
// balance, the movements and figures of the selected day, a loading flag and
// the last failure as a message in the active language. changed() follows
// every change. The SQL runs on workers (each with its own connection);
// answers are applied on this object's thread, and of overlapping loads the
// one asked for last wins. Reads never fail their future; writes set
// error() and fail their future with the store's exception.
class CashRegisterProvider : public QObject
{
    Q_OBJECT
public:
    explicit CashRegisterProvider(QObject* parent = nullptr);
    ~CashRegisterProvider() override;

    const std::optional<qint64>& posId() const { return posId_; }
    bool hasValidTerminal() const { return posId_.has_value(); }
    double currentBalance() const { return currentBalance_; }
    const QList<CashMovement>& transactions() const { return transactions_; }
    bool isLoading() const { return running_ > 0; }
    const std::optional<QString>& error() const { return error_; }
    const QDateTime& selectedDate() const { return selectedDate_; }
    double morningBalance() const { return morningBalance_; }
    double endOfDayBalance() const { return endOfDayBalance_; }
    double balanceDifference() const { return balanceDifference_; }
    double totalCardCharges() const;
    const QStringList& extractionReasons() const { return extractionReasons_; }

    // None (or an id below 1) leaves no terminal. Reloads nothing.
    void setPosId(std::optional<qint64> id);
    QFuture<void> loadCurrentBalance();
    void setSelectedDate(const QDate& day);
    QFuture<void> loadDailyReportData(const QDate& day);
    QFuture<void> loadExtractionReasons();

    // Stores the movement for the selected terminal, then reloads the
    // balance, the day and (extraction, expense) the reasons.
    QFuture<void> addTransaction(const CashTransaction& movement);
    // An expense paid from the till: the expense and its movement together.
    QFuture<void> addExpense(const Depense& depense);
    QFuture<void> closeDailyReceipt(qint64 userId, double amount, const std::optional<QString>& description);

    // The hosted copy of the ledger (narrow windows): answers "not
    // configured" until online sync is set up.
    void loadCashTransactionsFromCloudForMobile() { startCashTransactionsCloudStreamForMobile(); }
    void startCashTransactionsCloudStreamForMobile();
    void stopCashTransactionsCloudStreamForMobile();

    void dispose();

    // The message of a store failure in the active language.
    static QString mapErrorToMessage(const QString& error);
    static QString genericMessage();

signals:
    void changed();

private:
    struct Day;
    struct Reload;
    static Day readDay(const QDate& day, qint64 posId);
    static Reload reloadAfterWrite(const QDate& day, qint64 posId, bool withReasons);
    void applyDay(const Day& day);
    void applyReload(const Reload& reload);
    QFuture<void> write(std::function<void(qint64 posId)> work, bool withReasons, const char* noTerminal);
    QFuture<void> missingTerminal(bool throwing, const char* text);
    void begin();
    void end();
    void applyHostedRows(const QList<QVariantMap>& rows);

    std::optional<qint64> posId_;
    double currentBalance_ = 0;
    QList<CashMovement> transactions_;
    int running_ = 0;
    std::optional<QString> error_;
    QDateTime selectedDate_ = QDateTime::currentDateTime();
    double morningBalance_ = 0;
    double endOfDayBalance_ = 0;
    double balanceDifference_ = 0;
    QStringList extractionReasons_;
    quint64 balanceTicket_ = 0;
    quint64 dayTicket_ = 0;
    quint64 reasonsTicket_ = 0;
    std::unique_ptr<HostedRowsWatch> watch_;
};
