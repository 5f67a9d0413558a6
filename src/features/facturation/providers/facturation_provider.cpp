/*
 * Keeps the state of the documents screens: the list, the current document, its history, the
 * selection, a loading flag and an error. Every read and change of documents runs on a worker, and
 * onWorker applies the results on the UI thread. Loads carry a ticket so only the latest request
 * of their kind writes its result. Changes go through change or onSelection, which store what came
 * back and then reload the list; that reload clears isLoading_. saveFromForm stores a form's
 * document, and when asked its transaction and cash entry, in one worker run, and reports what got
 * stored even when a step fails.
 */
#include "features/facturation/providers/facturation_provider.h"

#include "core/data/cash_register_controller.h"
#include "core/data/transaction_controller.h"
#include "core/services/documents/document_numbering_service.h"
#include "core/utils/worker_task.h"

#include <QPointer>
#include <stdexcept>

namespace {

// Runs `work` on a worker and hands its outcome to the UI thread: `done`
// with the value, or `failed` with the failure's text. With `rethrow` the
// returned future fails as the work did.
template <typename Work, typename Done, typename Failed>
QFuture<void> onWorker(QObject* holder, Work work, Done done, Failed failed, bool rethrow = false)
{
    using T = std::invoke_result_t<Work&>;
    // A QPointer watches the holder, so a result arriving after the provider is destroyed never
    // touches it; throwing quill::Gone ends the continuation instead.
    QPointer<QObject> alive(holder);
    return quill::runOnWorker(std::move(work))
        .then(quill::uiThread(), [alive, done = std::move(done), failed = std::move(failed), rethrow](QFuture<T> f) {
            if (!alive) throw quill::Gone();
            // A failed work calls failed. Without rethrow the returned future completes normally,
            // so callers waiting on it see no exception.
            if (const std::exception_ptr failure = quill::failureOf(f)) {
                failed(quill::failureText(failure));
                if (rethrow) std::rethrow_exception(failure);
                return;
            }
            // Void work has no result to pass on.
            if constexpr (std::is_void_v<T>) {
                done();
            } else {
                done(f.result());
            }
        });
}

}  // namespace

FacturationProvider::FacturationProvider(DocumentService service, QObject* parent)
    : QObject(parent), service_(std::move(service))
{
    // Ticks in the list model come back here; the model never changes its own selection.
    connect(&listModel_, &DocumentListModel::selectionToggled, this, &FacturationProvider::toggleSelected);
}

QString FacturationProvider::errorText(const QString& message)
{
    // Example: "Not found" becomes "Exception: Not found", while a message already starting so is
    // kept, so the prefix never doubles.
    return message.startsWith(QLatin1String("Exception: ")) ? message : QStringLiteral("Exception: ") + message;
}

QFuture<void> FacturationProvider::loadDocuments()
{
    // Each call takes a new ticket, so an older load finishing later drops its rows and the list
    // shows the newest request. The stale load also leaves isLoading_ to the newer one.
    const quint64 ticket = ++listTicket_;
    isLoading_ = true;
    error_.reset();
    notify();
    // Service and filter are copied, so the worker never reads members the UI thread may change
    // meanwhile.
    const DocumentService service = service_;
    const DocumentFilter filter = filter_;
    return onWorker(
        this, [service, filter] { return service.listDocuments(filter); },
        [this, ticket](QList<DocumentBase> rows) {
            if (ticket != listTicket_) return;
            documents_ = std::move(rows);
            isLoading_ = false;
            listModel_.setDocuments(documents_);
            notify();
        },
        [this, ticket](const QString& text) {
            if (ticket != listTicket_) return;
            error_ = errorText(text);
            isLoading_ = false;
            notify();
        });
}

QFuture<void> FacturationProvider::loadDocument(qint64 id)
{
    // Document loads have their own ticket, apart from the list's, so a list reload does not void
    // a pending document load.
    const quint64 ticket = ++documentTicket_;
    isLoading_ = true;
    error_.reset();
    notify();
    const DocumentService service = service_;
    struct Loaded
    {
        std::optional<DocumentBase> document;
        QList<DocumentHistoryEntry> history;
        std::optional<QString> failure;
    };
    return onWorker(
        this,
        [service, id] {
            Loaded loaded;
            loaded.document = service.getDocument(id);
            // A failed history read does not lose the document: it is still shown, the previous
            // history_ is kept and the failure becomes the error. A failed getDocument goes to the
            // failed handler instead.
            try {
                loaded.history = service.getHistory(id);
            } catch (const std::exception& e) {
                loaded.failure = QString::fromUtf8(e.what());
            }
            return loaded;
        },
        [this, ticket](Loaded loaded) {
            if (ticket != documentTicket_) return;
            currentDocument_ = std::move(loaded.document);
            if (loaded.failure) error_ = errorText(*loaded.failure);
            else history_ = std::move(loaded.history);
            isLoading_ = false;
            notify();
        },
        [this, ticket](const QString& text) {
            if (ticket != documentTicket_) return;
            error_ = errorText(text);
            isLoading_ = false;
            notify();
        });
}

QFuture<void> FacturationProvider::change(std::function<DocumentBase(const DocumentService&)> call, bool withHistory)
{
    // Changes carry no ticket: every result is applied, in the order the futures finish.
    isLoading_ = true;
    error_.reset();
    notify();
    const DocumentService service = service_;
    struct Changed
    {
        DocumentBase document;
        std::optional<QList<DocumentHistoryEntry>> history;
    };
    return onWorker(
        this,
        [service, call, withHistory] {
            Changed changed{call(service), std::nullopt};
            // History is fetched in the same worker run, only when asked and only for a document
            // with an id.
            if (withHistory && changed.document.id) changed.history = service.getHistory(*changed.document.id);
            return changed;
        },
        [this](Changed changed) {
            currentDocument_ = std::move(changed.document);
            if (changed.history) history_ = std::move(*changed.history);
            // The list reload clears isLoading_ and notifies; this path does neither itself.
            loadDocuments();
        },
        [this](const QString& text) {
            error_ = errorText(text);
            isLoading_ = false;
            notify();
        });
}

QFuture<void> FacturationProvider::saveDocument(const DocumentBase& document)
{
    return change(
        [document](const DocumentService& s) {
            // A document with an id is updated; one without is created.
            return document.id ? s.updateDocument(document) : s.createDocument(document);
        },
        true);
}

QFuture<void> FacturationProvider::transitionStatus(qint64 id)
{
    // Always asks for the cancelled status through the payment path, leaving the other arguments
    // at their declared defaults.
    return transitionStatusWithPayment(id, DocumentStatus::cancelled);
}

QFuture<void> FacturationProvider::transitionStatusWithPayment(qint64 id, DocumentStatus status,
                                                               std::optional<double> totalPaid,
                                                               const std::optional<QString>& paymentMethod,
                                                               const std::optional<QString>& comments, bool force)
{
    // Everything is captured by value, since the lambda runs later on a worker, after the caller's
    // arguments are gone.
    return change(
        [=](const DocumentService& s) {
            return s.transitionStatusWithPayment(id, status, totalPaid, paymentMethod, comments, force);
        },
        false);
}

QFuture<void> FacturationProvider::convertDocumentWithPayment(qint64 id, DocumentType type, double totalPaid,
                                                              const std::optional<QString>& paymentMethod,
                                                              const std::optional<QString>& comments, bool force)
{
    return change(
        [=](const DocumentService& s) {
            return s.convertDocumentWithPayment(id, type, totalPaid, paymentMethod, comments, force);
        },
        false);
}

QFuture<void> FacturationProvider::addComment(qint64 id, const QString& text)
{
    const DocumentService service = service_;
    // With rethrow the caller's future fails as the work did, while error_ and isLoading_ stay
    // untouched because the failed handler does nothing. On success the document is reloaded to
    // show the comment.
    return onWorker(
        this, [service, id, text] { service.addComment(id, text); }, [this, id] { loadDocument(id); },
        [](const QString&) {}, true);
}

QFuture<void> FacturationProvider::requestApproval(qint64 id)
{
    const DocumentService service = service_;
    // Same pattern as addComment: a failure reaches only the caller's future, and success reloads
    // the document.
    return onWorker(
        this, [service, id] { service.requestApproval(id); }, [this, id] { loadDocument(id); },
        [](const QString&) {}, true);
}

void FacturationProvider::toggleSelected(qint64 id)
{
    // removeOne tells whether the id was there: a ticked id is removed, any other is appended,
    // keeping tick order.
    if (!selectedIds_.removeOne(id)) selectedIds_ << id;
    // The model's set is rebuilt from this list after every change.
    listModel_.setSelection(selectedIds_);
    notify();
}

void FacturationProvider::clearSelection()
{
    selectedIds_.clear();
    listModel_.setSelection(selectedIds_);
    notify();
}

void FacturationProvider::setFilter(const DocumentFilter& filter)
{
    filter_ = filter;
    // The filter takes effect only at the next loadDocuments; setting it does not reload.
    notify();
}

QFuture<void> FacturationProvider::onSelection(
    bool clearError, std::function<void(const DocumentService&, const QList<qint64>&)> work)
{
    // An empty selection does nothing and returns a finished future, without touching isLoading_
    // or the error.
    if (selectedIds_.isEmpty()) return QtFuture::makeReadyFuture();
    isLoading_ = true;
    if (clearError) error_.reset();
    notify();
    const DocumentService service = service_;
    // The ids are copied now, so ticks made while the work runs do not change what it acts on.
    const QList<qint64> ids = selectedIds_;
    return onWorker(
        this, [service, ids, work = std::move(work)] { work(service, ids); },
        [this] {
            // The selection is cleared only on success; on failure it stays for another attempt.
            clearSelection();
            isLoading_ = false;
            loadDocuments();
        },
        [this](const QString& text) {
            error_ = errorText(text);
            isLoading_ = false;
            notify();
        });
}

QFuture<void> FacturationProvider::bulkCancel()
{
    // clearError is false, so the error of an earlier action stays shown while this runs.
    return onSelection(false, [](const DocumentService& service, const QList<qint64>& ids) {
        service.bulkTransition(ids);
    });
}

QFuture<void> FacturationProvider::bulkConvert(DocumentType type)
{
    return onSelection(false, [type](const DocumentService& service, const QList<qint64>& ids) {
        service.bulkConvert(ids, type);
    });
}

QFuture<void> FacturationProvider::saveFromForm(const FormSave& save)
{
    isLoading_ = true;
    error_.reset();
    notify();
    const DocumentService service = service_;
    return onWorker(
        this,
        [service, save] {
            FormOutcome outcome;
            try {
                // Cash is recorded only for a transaction that has cash details and whose cash an
                // earlier attempt did not already record.
                const bool cashWanted = save.withTransaction && save.cash && !save.cashAlreadyDone;
                // Before anything is written: a cash entry needs a terminal.
                if (cashWanted && !save.posId)
                    throw std::runtime_error("Cash register: no valid POS terminal (select a POS in Cash register "
                                             "or fix POS activation).");
                DocumentBase document = save.document;
                if (document.id && save.withTransaction) {
                    // An earlier attempt may have stored the sale already:
                    // the row keeps its link and its payment.
                    const std::optional<DocumentBase> current = service.getDocument(*document.id);
                    if (current && current->legacyTransactionId) {
                        document.legacyTransactionId = current->legacyTransactionId;
                        document.totalPaid = current->totalPaid;
                        document.paymentMethod = current->paymentMethod;
                    }
                }
                if (save.withTransaction && !document.legacyTransactionId) {
                    // A conversion does not carry its source's link; the
                    // sale or purchase of the source is this document's too.
                    std::optional<qint64> source = document.sourceDocumentId;
                    // The walk follows sourceDocumentId for at most 16 steps, which also ends a
                    // loop of sources; a missing ancestor ends it quietly. Example: an invoice
                    // converted from a delivery note that came from an order driving transaction
                    // 12 fails here with the order's number and 12.
                    for (int depth = 0; source && depth < 16; ++depth) {
                        const std::optional<DocumentBase> earlier = service.getDocument(*source);
                        if (!earlier) break;
                        if (earlier->legacyTransactionId)
                            throw std::runtime_error(
                                QStringLiteral("%1 already drives transaction #%2: no second transaction is made")
                                    .arg(earlier->documentNumber)
                                    .arg(*earlier->legacyTransactionId)
                                    .toStdString());
                        source = earlier->sourceDocumentId;
                    }
                }
                // Only a new document gets a number, from the numbering service by type and depot;
                // an update keeps its number.
                if (!document.id)
                    document.documentNumber = DocumentNumberingService().generateNumber(document.documentType,
                                                                                        save.depotId);
                outcome.stored = document.id ? service.updateDocument(document) : service.createDocument(document);
                const qint64 id = *outcome.stored->id;
                // Whether the discount was typed as an amount is stored apart from the document
                // row; documentForForm reads it back.
                DocumentRepository().setDiscountIsAmount(id, save.discountIsAmount);
                if (!save.withTransaction) return outcome;

                // A link already on the stored row means the sale or purchase exists, so no second
                // one is made.
                outcome.transactionId = outcome.stored->legacyTransactionId;
                if (!outcome.transactionId) {
                    Transaction transaction = save.transaction;
                    TransactionController::AddOptions options;
                    options.moveStock = save.moveStock;
                    // The form's average-cost dialog already set the cost.
                    options.updatePurchaseCost = false;
                    options.linkDocument = TransactionController::DocumentLink{
                        id, transaction.amountPaid, transaction.paymentMethod,
                        documentkind::storedText(save.linkedStatus)};
                    const qint64 transactionId =
                        TransactionController().addTransaction(transaction, save.items, options);
                    // A non-positive id counts as a failure after the document is saved. The catch
                    // below then returns the stored row, so a retry updates it instead of creating
                    // another.
                    if (transactionId <= 0) throw std::runtime_error("Failed to create transaction");
                    outcome.transactionId = transactionId;
                }
                if (cashWanted) {
                    CashTransaction cash = *save.cash;
                    cash.description = save.cashDescriptionPrefix + outcome.stored->documentNumber
                        + save.cashDescriptionParty;
                    CashRegisterController().addTransaction(cash, *save.posId);
                }
                // cashDone is true when cash was recorded in this attempt or an earlier one.
                outcome.cashDone = save.cashAlreadyDone || cashWanted;
                // The link is stored; this files the document's PDF and its
                // history with the payment it now shows.
                DocumentBase linked = service.getDocument(id).value_or(*outcome.stored);
                outcome.stored = service.updateDocument(linked);
            } catch (const std::exception& e) {
                // A failure is returned inside the outcome rather than thrown, so the UI still
                // learns what was stored before it.
                outcome.failure = QString::fromUtf8(e.what());
                // What is stored now (with its link, when the sale went
                // through), for the next attempt.
                if (outcome.stored && outcome.stored->id) {
                    // A failed reread is ignored, and the outcome keeps the row from the save.
                    try {
                        if (std::optional<DocumentBase> now = service.getDocument(*outcome.stored->id)) {
                            outcome.stored = now;
                            if (now->legacyTransactionId) outcome.transactionId = now->legacyTransactionId;
                        }
                    } catch (const std::exception&) {
                    }
                }
            }
            return outcome;
        },
        [this](FormOutcome outcome) {
            formOutcome_ = outcome;
            // The stored document is shown even when a later step failed.
            if (outcome.stored) currentDocument_ = outcome.stored;
            if (outcome.failure) {
                error_ = errorText(*outcome.failure);
                isLoading_ = false;
                notify();
                return;
            }
            // On success the list reload clears isLoading_.
            loadDocuments();
        },
        [this](const QString& text) {
            // This runs only for a failure outside the catch above, so nothing is known as stored.
            formOutcome_ = FormOutcome{};
            formOutcome_.failure = text;
            error_ = errorText(text);
            isLoading_ = false;
            notify();
        });
}

QFuture<std::optional<FacturationProvider::FormDocument>> FacturationProvider::documentForForm(qint64 id) const
{
    const DocumentService service = service_;
    // Sets neither the loading flag nor the error. The caller gets the document with its discount
    // flag, or none when no row has this id.
    return quill::runOnWorker([service, id]() -> std::optional<FormDocument> {
        std::optional<DocumentBase> document = service.getDocument(id);
        if (!document) return std::nullopt;
        return FormDocument{*document, DocumentRepository().discountIsAmount(id)};
    });
}

QFuture<void> FacturationProvider::bulkCancelChecked()
{
    return onSelection(true, [](const DocumentService& service, const QList<qint64>& ids) {
        // Every document is looked at before the first one changes, so
        // that one that may not be cancelled leaves the whole selection
        // as it was.
        const WorkflowService workflow;
        for (const qint64 id : ids) {
            const std::optional<DocumentBase> document = service.getDocument(id);
            // A missing id also stops the whole selection before any change.
            if (!document) throw std::runtime_error(QStringLiteral("Document %1 not found").arg(id).toStdString());
            if (!workflow.canTransition(*document, DocumentStatus::cancelled))
                throw std::runtime_error(QStringLiteral("%1: Invalid transition %2 -> %3")
                                             .arg(document->documentNumber,
                                                  documentkind::valueName(document->status),
                                                  documentkind::valueName(DocumentStatus::cancelled))
                                             .toStdString());
        }
        service.bulkTransition(ids);
    });
}
