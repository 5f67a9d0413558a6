#pragma once

#include "core/models/document.h"
#include "features/facturation/repositories/document_repository.h"
#include "features/facturation/services/conversion_service.h"
#include "features/facturation/services/document_archive_service.h"
#include "features/facturation/services/workflow_service.h"

#include <QList>
#include <optional>

// The entry point of every document operation: it checks status moves,
// runs conversions and files the document's PDF after each change. Runs on
// a worker thread (its statements use that thread's connection). A failure
// after the database change (archiving) leaves the change stored and still
// reaches the caller.
class DocumentService
{
public:
    DocumentService(DocumentRepository repository, WorkflowService workflow, ConversionService conversion,
                    DocumentArchiveService archive)
        : repository_(std::move(repository)), workflow_(workflow), conversion_(std::move(conversion)),
          archive_(std::move(archive))
    {}

    QList<DocumentBase> listDocuments(const DocumentFilter& filter) const { return repository_.listDocuments(filter); }
    std::optional<DocumentBase> getDocument(qint64 id) const { return repository_.getDocumentById(id); }
    QList<DocumentHistoryEntry> getHistory(qint64 id) const { return repository_.getHistory(id); }
    DocumentComment addComment(qint64 id, const QString& text) const { return repository_.addComment(id, text); }

    DocumentBase createDocument(const DocumentBase& document) const;
    DocumentBase updateDocument(const DocumentBase& document) const;
    DocumentBase transitionStatusWithPayment(qint64 id, DocumentStatus status,
                                             std::optional<double> totalPaid = std::nullopt,
                                             const std::optional<QString>& paymentMethod = std::nullopt,
                                             const std::optional<QString>& comments = std::nullopt,
                                             bool force = false) const;
    // Cancels the document.
    DocumentBase transitionStatus(qint64 id) const;
    // One after another; the first failure stops the run.
    QList<DocumentBase> bulkTransition(const QList<qint64>& ids) const;
    ApprovalRequest requestApproval(qint64 id) const { return workflow_.requestApproval(id); }
    DocumentBase convertDocumentWithPayment(qint64 id, DocumentType type, std::optional<double> totalPaid = std::nullopt,
                                            const std::optional<QString>& paymentMethod = std::nullopt,
                                            const std::optional<QString>& comments = std::nullopt,
                                            bool force = false) const;
    DocumentBase convertDocument(qint64 id, DocumentType type) const;
    QList<DocumentBase> bulkConvert(const QList<qint64>& ids, DocumentType type) const;

    const DocumentArchiveService& archive() const { return archive_; }

private:
    DocumentBase archived(const DocumentBase& document) const;

    DocumentRepository repository_;
    WorkflowService workflow_;
    ConversionService conversion_;
    DocumentArchiveService archive_;
};
