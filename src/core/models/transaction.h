#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// One sale, purchase, return, debt payment or prepaid-card charge: a row of
// `transactions`. Money is in dinars; a return stores its totals negated.
// The prepaid credit and deduction act on the client when the transaction is
// stored; they are kept with the row so that a deletion can undo them.
class Transaction
{
public:
    qint64 id = 0;
    QDateTime dateTime;
    double totalAmount = 0;
    double subtotal = 0;
    double discount = 0;
    QString paymentMethod;
    std::optional<QString> customerInfo;
    QString status;
    std::optional<qint64> clientId;
    std::optional<qint64> fournisseurId;
    QString transactionType;
    double amountPaid = 0;
    double debt = 0;
    double prepaidDeduction = 0;
    double prepaidCredit = 0;
    std::optional<qint64> depotId;
    std::optional<qint64> originalTransactionId;
    std::optional<QString> returnReason;
    bool containsServices = false;
    std::optional<QString> serviceNotes;

    Transaction() = default;
    Transaction(qint64 id, QDateTime dateTime, double totalAmount, double subtotal, double discount,
                QString paymentMethod, QString status, QString transactionType, double amountPaid, double debt);

    // Lenient: numbers may come as numbers or texts, missing values get
    // defaults. Reads "prepaid_deduct", else "prepaid_deduction".
    static Transaction fromMap(const QVariantMap& map);
    // The row's columns in table order; the prepaid amounts are left out.
    QVariantMap toMap() const;
    Transaction copyWith(double newAmountPaid, double newDebt) const;
};

// One line of a transaction: a row of `transaction_items`. The quantity is
// counted in the line's packaging level (negative in a return).
class TransactionItem
{
public:
    qint64 id = 0;
    qint64 transactionId = 0;
    std::optional<qint64> productId;
    std::optional<qint64> depotId;
    double quantity = 0;
    double unitPrice = 0;
    double totalPrice = 0;
    int unitLevel = 0;
    std::optional<QDateTime> returnedDatetime;
    std::optional<qint64> returnedBy;
    std::optional<qint64> serviceId;
    std::optional<qint64> appointmentId;
    std::optional<qint64> technicianId;
    std::optional<QDateTime> warrantyExpiryDate;
    std::optional<QString> deviceInfo;
    std::optional<QString> serviceNotes;

    TransactionItem() = default;
    TransactionItem(qint64 id, qint64 transactionId, double quantity, double unitPrice, double totalPrice,
                    int unitLevel);

    static TransactionItem fromMap(const QVariantMap& map);
    // `product`, when given, travels with the line (receipts, mirror).
    QVariantMap toMap(const QVariant& product = QVariant()) const;

    struct Changes
    {
        std::optional<qint64> serviceId;
        std::optional<qint64> appointmentId;
        std::optional<QString> deviceInfo;
        std::optional<QString> serviceNotes;
        std::optional<QDateTime> warrantyExpiryDate;
    };
    TransactionItem copyWith(const Changes& changes) const;
};

// One movement of a terminal's cash ledger: a row of
// `cash_register_transactions`.
class CashTransaction
{
public:
    qint64 id = 0;
    qint64 userId = 0;
    QString transactionType;
    double amount = 0;
    double balanceAfter = 0;
    std::optional<QString> reason;
    QDateTime transactionDate;
    std::optional<QString> description;

    CashTransaction() = default;
    CashTransaction(qint64 id, QDateTime transactionDate, QString transactionType, qint64 userId, double amount,
                    double balanceAfter, std::optional<QString> reason = std::nullopt,
                    std::optional<QString> description = std::nullopt);

    // Strict: ids must be integers, amounts floating-point numbers, the date
    // an ISO-8601 text; anything else throws std::invalid_argument.
    static CashTransaction fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
    CashTransaction copyWith(double newBalanceAfter) const;

    bool operator==(const CashTransaction&) const = default;
};

namespace transactionvalues {

// A quantity counted in a packaging level as base units: multiplied by the
// factor of each of the first `level` levels (`factors` in level order; a
// factor that is not a number counts as 1). A weighed product's quantity is
// already in base units.
double basePieces(const QList<QVariant>& factors, int level, double quantity, bool weighed = false);

// "yyyy-MM-ddTHH:mm:ss.zzz", the form dates travel in.
QString isoText(const QDateTime& value);
// Any date-time value or its text; none when it does not parse.
std::optional<QDateTime> parseDateTime(const QVariant& value);

}  // namespace transactionvalues
