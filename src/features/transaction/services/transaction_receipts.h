#pragma once

#include "core/constants/store_details.h"
#include "core/models/transaction.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

// The two printed tickets of a transaction, as one-page PDFs 227 points wide
// and as tall as their content: the 80 mm sale receipt (French labels) and
// the repair-service intake ticket (Arabic labels).
namespace receipts {

// What the receipt tells about debts: for a debt payment, the debt it pays;
// for any other transaction, the payments made on it since.
struct DebtContext
{
    std::optional<qint64> debtTransactionId;
    std::optional<double> originalDebt;
    std::optional<double> remainingDebt;
    QList<Transaction> relatedPayments;  // oldest first

    bool isDebtPayment() const { return debtTransactionId && originalDebt && remainingDebt; }
};

// `known` is the transaction list as loaded; `fetch` reads one transaction
// that is not in it.
DebtContext resolveDebtContext(const Transaction& transaction, const QList<Transaction>& known,
                               const std::function<std::optional<Transaction>(qint64)>& fetch);

using ProductName = std::function<std::optional<QString>(qint64 productId)>;

// Throws "Unable to load receipt font: …" when a face cannot be loaded.
QByteArray buildReceiptPdf(const StoreProfile& store, const Transaction& transaction,
                           const QList<TransactionItem>& items, std::optional<double> outstandingDebt,
                           const DebtContext& debt, const ProductName& productName);

struct RepairTicket
{
    Transaction transaction;
    QList<TransactionItem> items;
    std::optional<QString> clientName;
    std::optional<QString> clientPhone;
    QStringList serviceNames;              // of the service lines, in order, found ones only
    std::optional<QString> technicianName;
};

QByteArray buildRepairServiceReceiptPdf(const StoreProfile& store, const RepairTicket& ticket);

// The value trimmed, else the fallback trimmed, else "-".
QString fallbackValue(const std::optional<QString>& value, const std::optional<QString>& fallback = std::nullopt);
// The device information as ordered key/value pairs: "device_name" and
// "problem" first (always present), then the object's other keys.
QList<QPair<QString, QString>> parseDeviceInfo(const std::optional<QString>& deviceInfo,
                                               const std::optional<QString>& notes);
QString deviceInfoFieldLabel(const QString& key);
// The QR payload of the ticket.
QString repairQrPayload(const RepairTicket& ticket);

}  // namespace receipts
