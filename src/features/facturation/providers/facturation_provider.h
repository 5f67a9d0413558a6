#pragma once

#include "core/models/document.h"
#include "features/facturation/providers/document_list_model.h"
#include "core/models/transaction.h"
#include "features/facturation/services/document_service.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

// The state of the commercial-documents module: the listed documents, the
// document on screen with its history, the busy flag, the last failure
// ("Exception: " + message) and the ticked documents. Work runs on worker
// threads; answers are applied on this object's thread and the newest list
// load wins. The changing operations never fail their future: their failure
// ends in error(). addComment and requestApproval hand theirs on.
class FacturationProvider : public QObject
{
    Q_OBJECT
public:
    explicit FacturationProvider(DocumentService service, QObject* parent = nullptr);

    const QList<DocumentBase>& documents() const { return documents_; }
    const std::optional<DocumentBase>& currentDocument() const { return currentDocument_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }
    const DocumentFilter& filter() const { return filter_; }
    const QList<qint64>& selectedIds() const { return selectedIds_; }
    const QList<DocumentHistoryEntry>& history() const { return history_; }

    QFuture<void> loadDocuments();
    QFuture<void> loadDocument(qint64 id);
    QFuture<void> saveDocument(const DocumentBase& document);
    QFuture<void> addComment(qint64 id, const QString& text);
    QFuture<void> transitionStatus(qint64 id);
    QFuture<void> transitionStatusWithPayment(qint64 id, DocumentStatus status,
                                              std::optional<double> totalPaid = std::nullopt,
                                              const std::optional<QString>& paymentMethod = std::nullopt,
                                              const std::optional<QString>& comments = std::nullopt,
                                              bool force = false);
    QFuture<void> requestApproval(qint64 id);
    QFuture<void> convertDocumentWithPayment(qint64 id, DocumentType type, double totalPaid,
                                             const std::optional<QString>& paymentMethod = std::nullopt,
                                             const std::optional<QString>& comments = std::nullopt,
                                             bool force = false);
    void toggleSelected(qint64 id);
    void clearSelection();
    QFuture<void> bulkCancel();
    QFuture<void> bulkConvert(DocumentType type);
    void setFilter(const DocumentFilter& filter);

    // "Exception: " followed by the failure's message.
    static QString errorText(const QString& message);

    // A save from the document editor. A document without an id gets its
    // number here and is created; one with an id (edited, or kept from an
    // earlier attempt that failed later) is updated. With a transaction,
    // the sale or purchase is stored linked to the document in one database
    // transaction, unless the document already drives one; then the cash
    // entry, unless an earlier attempt made it.
    struct FormSave
    {
        DocumentBase document;
        bool discountIsAmount = false;
        std::optional<qint64> depotId;
        bool withTransaction = false;
        Transaction transaction;
        QList<TransactionItem> items;
        bool moveStock = true;
        DocumentStatus linkedStatus = DocumentStatus::validated;
        // The cash entry; its description is completed with the number.
        std::optional<CashTransaction> cash;
        QString cashDescriptionPrefix;  // "Document <kind> No:"
        QString cashDescriptionParty;   // ", <party word>: <name>"
        std::optional<qint64> posId;
        bool cashAlreadyDone = false;
    };
    // What a form save got to, also when it failed part way.
    struct FormOutcome
    {
        std::optional<DocumentBase> stored;
        std::optional<qint64> transactionId;
        bool cashDone = false;
        std::optional<QString> failure;  // the plain text of the failure
    };
    QFuture<void> saveFromForm(const FormSave& save);
    const FormOutcome& lastFormOutcome() const { return formOutcome_; }
    // A stored document for the editor, with the way its discount was
    // typed; none when it is gone. Leaves the holder's state alone.
    struct FormDocument
    {
        DocumentBase document;
        bool discountIsAmount = false;
    };
    QFuture<std::optional<FormDocument>> documentForForm(qint64 id) const;

signals:
    void changed();

private:
    // Runs one changing call of the service, keeps its document and reloads.
    QFuture<void> change(std::function<DocumentBase(const DocumentService&)> call, bool withHistory);
    // Runs `work` on the selected documents on a worker; the selection is
    // cleared and the list reloaded when it worked.
    QFuture<void> onSelection(bool clearError,
                              std::function<void(const DocumentService&, const QList<qint64>&)> work);
    void notify() { emit changed(); }

    DocumentService service_;
    QList<DocumentBase> documents_;
    std::optional<DocumentBase> currentDocument_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    DocumentFilter filter_;
    QList<qint64> selectedIds_;
    QList<DocumentHistoryEntry> history_;
    quint64 listTicket_ = 0;
    quint64 documentTicket_ = 0;
    FormOutcome formOutcome_;

public:
    // The listed documents as an item model for the list screens; it
    // follows documents() and selectedIds().
    DocumentListModel& listModel() { return listModel_; }
    // Fails (error() holds why) when any selected document may not be
    // cancelled; only then is nothing changed at all.
    QFuture<void> bulkCancelChecked();

private:
    DocumentListModel listModel_;
};

// A second holder that no screen reads.
class DocumentProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    const QList<QVariantMap>& items() const { return items_; }
    bool isLoading() const { return false; }

private:
    QList<QVariantMap> items_;
};
