// The printed tickets of the transaction state holder: what they need is
// read on a worker, the PDF is drawn on the UI thread, then previewed or
// printed.

#include "features/transaction/providers/transaction_provider.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/data/transaction_controller.h"
#include "core/helpers/value_helpers.h"
#include "core/utils/worker_task.h"
#include "features/product/providers/product_provider.h"
#include "features/transaction/dialogs/receipt_preview_dialog.h"
#include "features/transaction/services/transaction_receipts.h"
#include "ui/reports/pdf_kit.h"

#include <QApplication>
#include <QDebug>
#include <algorithm>
#include <QPointer>
#include <QPrinter>

namespace {

// The client's current debt, when there is one worth printing.
std::optional<double> outstandingDebt(std::optional<qint64> clientId)
{
    // No client, or an id of zero or below, means nothing to look up and no debt line.
    if (!clientId || *clientId <= 0) return std::nullopt;
    try {
        // Blocks on the calling thread's connection; generateReceipt only calls it from inside its
        // worker task.
        const QueryResult rows = TransactionController().getConnection()->execute(
            QStringLiteral("SELECT debt FROM clients WHERE id = @id"), {{QStringLiteral("id"), *clientId}});
        if (rows.isEmpty()) return std::nullopt;
        // A debt of 1e-9 or less (for example 0, or -5 after an overpayment) counts as none, so
        // the receipt prints no debt line; a failed read does the same.
        const double debt = quill::d(rows.scalar());
        return debt > 1e-9 ? std::optional<double>(debt) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// What the worker reads for a sale receipt, handed back to the UI thread for drawing.
struct ReceiptFacts
{
    std::optional<double> debt;
    receipts::DebtContext context;
};

// Reads the client, the service names and the technician of a repair
// ticket. A failing client read fails the ticket; the others only leave
// their value out.
receipts::RepairTicket gatherRepairTicket(const Transaction& t, const QList<TransactionItem>& items)
{
    // Every optional field starts empty and is filled only as its read succeeds.
    receipts::RepairTicket ticket{t, items, std::nullopt, std::nullopt, {}, std::nullopt};
    auto connection = TransactionController().getConnection();
    // This read is outside any try, so its exception leaves the function and fails the worker
    // future.
    if (t.clientId) {
        const QueryResult client = connection->execute(QStringLiteral("SELECT name, phone FROM clients WHERE id = @id"),
                                                       {{QStringLiteral("id"), *t.clientId}});
        if (!client.isEmpty()) {
            const QVariantMap row = client.first();
            // A NULL column leaves the field unset rather than storing an empty string.
            if (!row.value(QStringLiteral("name")).isNull()) ticket.clientName = row.value(QStringLiteral("name")).toString();
            if (!row.value(QStringLiteral("phone")).isNull()) ticket.clientPhone = row.value(QStringLiteral("phone")).toString();
        }
    }
    try {
        // All service ids go into a single query through an int8 array, not one query per line.
        QVariantList ids;
        for (const TransactionItem& item : items)
            if (item.serviceId) ids << *item.serviceId;
        QHash<qint64, QString> names;
        if (!ids.isEmpty())
            for (const QVariantMap& row : connection->execute(QStringLiteral("SELECT id, name FROM services "
                                                                             "WHERE id = ANY(@ids::int8[])"),
                                                              {{QStringLiteral("ids"), ids}}).rows)
                names.insert(row.value(QStringLiteral("id")).toLongLong(), row.value(QStringLiteral("name")).toString());
        // Names follow the order of the lines: a service on two lines is named twice, and an id
        // with no name, or a blank one, is skipped.
        for (const TransactionItem& item : items) {
            if (!item.serviceId) continue;
            const QString name = names.value(*item.serviceId).trimmed();
            if (!name.isEmpty()) ticket.serviceNames << name;
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error fetching service names: " + QString::fromUtf8(e.what());
    }
    // The technician comes from the first service line, or from the first line of any kind when
    // there is no service line.
    const TransactionItem* first = nullptr;
    for (const TransactionItem& item : items)
        if (item.serviceId && !first) first = &item;
    if (!first && !items.isEmpty()) first = &items.first();
    if (first && first->technicianId) {
        try {
            const QueryResult user = connection->execute(QStringLiteral("SELECT username FROM utilisateurs WHERE id = @id"),
                                                         {{QStringLiteral("id"), *first->technicianId}});
            if (!user.isEmpty()) ticket.technicianName = user.scalar().toString();
        } catch (const std::exception& e) {
            qDebug().noquote() << "Get user error: " + QString::fromUtf8(e.what());
        }
    }
    return ticket;
}

}  // namespace

// The repair ticket is used only when the transaction is flagged as containing services and at
// least one line really has a service id; otherwise the sale receipt is drawn.
QFuture<void> TransactionProvider::generateReceipt(QWidget* context, Transaction transaction,
                                                   QList<TransactionItem> items, bool show)
{
    if (transaction.containsServices
        && std::any_of(items.cbegin(), items.cend(), [](const TransactionItem& i) { return bool(i.serviceId); }))
        return generateRepairServiceReceipt(context, std::move(transaction), std::move(items), show);

    // The debt context needs the list: loaded first when it is empty.
    QFuture<void> listed = transactions().isEmpty() ? loadTransactions() : QtFuture::makeReadyFuture();
    // A QPointer, so a view closed during the reads reads as null and showOrPrintPdf falls back to
    // the active window.
    QPointer<QWidget> where(context);
    return listed
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this), transaction](QFuture<void>) {
                  // Throwing Gone fails the rest of the chain, so nothing is drawn for a provider
                  // that no longer exists.
                  if (!alive) throw quill::Gone();
                  // The list is copied on the UI thread, so the worker never reads the model while
                  // a reload might be resetting it.
                  const QList<Transaction> known = transactions();
                  return quill::runOnWorker([transaction, known] {
                      ReceiptFacts facts;
                      facts.debt = outstandingDebt(transaction.clientId);
                      // Transactions missing from the copied list are fetched by id through a
                      // controller created on the worker.
                      facts.context = receipts::resolveDebtContext(transaction, known, [](qint64 id) {
                          return TransactionController().getTransactionById(id);
                      });
                      return facts;
                  });
              })
        .unwrap()
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this), where, transaction, items, show](ReceiptFacts facts) {
                  if (!alive) throw quill::Gone();
                  // The PDF is drawn on the UI thread; product names come from the product
                  // provider's cache, with no database read.
                  ProductProvider& products = AppProviders::instance().productProvider();
                  const QByteArray pdf = receipts::buildReceiptPdf(
                      StoreDetails::current(), transaction, items, facts.debt, facts.context,
                      [&products](qint64 id) { return products.getCachedProductName(id); });
                  // After unwrap, the returned future finishes only once the preview has closed or
                  // the print has gone out.
                  return showOrPrintPdf(where, pdf, show);
              })
        .unwrap();
}

QFuture<void> TransactionProvider::generateRepairServiceReceipt(QWidget* context, Transaction transaction,
                                                                QList<TransactionItem> items, bool show)
{
    QPointer<QWidget> where(context);
    // A failing client read inside gatherRepairTicket fails this future, so no ticket is drawn.
    return quill::runOnWorker([transaction, items] { return gatherRepairTicket(transaction, items); })
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this), where, show](receipts::RepairTicket ticket) {
                  if (!alive) throw quill::Gone();
                  const QByteArray pdf = receipts::buildRepairServiceReceiptPdf(StoreDetails::current(), ticket);
                  return showOrPrintPdf(where, pdf, show);
              })
        .unwrap();
}

QFuture<void> TransactionProvider::showOrPrintPdf(QWidget* context, const QByteArray& pdf, bool show)
{
    // Without a preview the ticket is printed at once.
    if (!show) {
        print(pdf);
        return QtFuture::makeReadyFuture();
    }
    // The main window when there is one, else the caller's view.
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : context;
    // exec() blocks until the preview closes; the PDF is printed only when it was accepted.
    ReceiptPreviewDialog dialog(pdf, parent);
    if (dialog.exec() == QDialog::Accepted) print(pdf);
    return QtFuture::makeReadyFuture();
}

void TransactionProvider::print(const QByteArray& pdf)
{
    // A set handler replaces the printer entirely; nothing else is printed.
    if (printHandler_) {
        printHandler_(pdf);
        return;
    }
    // The system printer at high resolution receives the PDF as it is.
    QPrinter printer(QPrinter::HighResolution);
    pdf::printPdf(pdf, printer);
}
