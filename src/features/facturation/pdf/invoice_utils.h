#pragma once

#include "core/constants/store_details.h"
#include "core/models/transaction.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QMap>
#include <QString>
#include <optional>

class QWidget;

// The PDFs of a stored sale or purchase: its invoice, pro-forma invoice,
// order and delivery note, in the interface's language ("fr", "en", "ar"),
// and the invoice sent by e-mail through the installation's mail API.
namespace invoicing {

enum class Kind { invoice, proforma, order, delivery };

struct Party
{
    QString name;
    QString address;
    QString phone;
    QString email;
    QString nif;
    QString nis;
};

struct ProductInfo
{
    QString name;
    QString unitType = QStringLiteral("piece");
    QMap<int, QString> levelUnits;  // unit name by packaging level number
};

// What the page shows besides the store: the transaction, its lines, its
// client and supplier, and the products of its lines.
struct InvoiceData
{
    Transaction transaction;
    QList<TransactionItem> items;
    std::optional<Party> client;
    std::optional<Party> supplier;
    QHash<qint64, ProductInfo> products;
};

// Reads the parties and products on this thread's connection (workers only).
InvoiceData loadData(const Transaction& transaction, const QList<TransactionItem>& items);

// The PDF of one kind. TVA applies when allowed and the store's rate is
// above 0. A line whose packaging level its product no longer has prints in
// the product's base unit.
QByteArray buildPdf(const InvoiceData& data, Kind kind, bool applyTva, const QString& language,
                    const StoreProfile& store = StoreDetails::current());

// "Facture de vente_7.pdf", "Purchase Invoice_42.pdf", "BonDeLivraison_7.pdf"...
QString fileName(Kind kind, const Transaction& transaction, const QString& language);

// True when the text holds a letter of U+0600 … U+06FF.
bool isArabic(const QString& text);

// Writes the invoice into the temporary folder (replacing a file of that
// name) and returns its path; with `openFile` it is also opened with the
// system's PDF viewer, which stands in for a share sheet on the desktop.
QString shareInvoice(const Transaction& transaction, const QList<TransactionItem>& items, const QString& language,
                     bool openFile = true);
// The pro-forma, order and delivery note, written and opened the same way.
QString shareDocument(Kind kind, const Transaction& transaction, const QList<TransactionItem>& items,
                      const QString& language);

// The e-mail of the invoice (without sending it): bodies, subject and the
// PDF attached. Store and recipient names are escaped in the HTML part.
struct MailParts
{
    QString subject;
    QString textPart;
    QString htmlPart;
};
MailParts mailParts(const Transaction& transaction, const QString& recipientName,
                    const StoreProfile& store = StoreDetails::current());

// Sends the invoice to the recipient; returns once the mail service
// accepted it (status 200 or 201), else throws "Mailjet API error: " +
// status + " - " + body, or "Request to Mailjet timed out" after 10 s.
// Blocks: call it on a worker.
void shareWithEmail(const Transaction& transaction, const QList<TransactionItem>& items, const QString& email,
                    const QString& recipientName, const QString& language);

// The same on a worker; the future fails as the sending did.
QFuture<void> shareWithEmailAsync(const Transaction& transaction, const QList<TransactionItem>& items,
                                  const QString& email, const QString& recipientName, const QString& language);

// What the purchases-and-sales screens call: the PDF is built on a worker
// and opened from the UI thread. A failure prints "Error generating PDF: "
// and, while `view` is shown, puts up the localised message bar; the
// invoice's failure also fails the future, the other kinds end normally
// (with an empty path).
QFuture<QString> shareFromView(QWidget* view, Kind kind, const Transaction& transaction,
                               const QList<TransactionItem>& items, const QString& language);
// The e-mail: a failure shows "Erreur : " (or its translation) and the
// error on `view`, and fails the future; success shows nothing.
QFuture<void> shareWithEmailFromView(QWidget* view, const Transaction& transaction,
                                     const QList<TransactionItem>& items, const QString& email,
                                     const QString& recipientName);

}  // namespace invoicing
