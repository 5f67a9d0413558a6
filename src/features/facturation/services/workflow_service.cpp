/*
 * Decides status moves and files approval requests through the shared database connection.
 * canTransition first looks for an active workflow_configs row matching the document's type code
 * and its stored from and to statuses, then falls back to the document's own table.
 * requestApproval inserts one pending request and returns its new id.
 */
#include "features/facturation/services/workflow_service.h"

#include "core/database/database_helper.h"
#include "core/database/pg_connection.h"

bool WorkflowService::canTransition(const DocumentBase& document, DocumentStatus target) const
{
    // A configured row only adds moves; it never forbids one of the table.
    const bool configured =
        !DatabaseHelper::getConnection()
             ->execute(QStringLiteral("SELECT wc.id, wc.requires_approval, wc.approval_level FROM workflow_configs wc "
                                      "JOIN document_types dt ON dt.id = wc.document_type_id WHERE dt.code = @code "
                                      "AND wc.status_from = @from AND wc.status_to = @to AND wc.is_active = TRUE "
                                      "ORDER BY wc.id LIMIT 1"),
                       {{QStringLiteral("code"), documentkind::code(document.documentType)},
                        {QStringLiteral("from"), documentkind::storedText(document.status)},
                        {QStringLiteral("to"), documentkind::storedText(target)}})
              .isEmpty();
    // A matching row allows the move even where document.canTransitionTo would refuse it.
    return configured || document.canTransitionTo(target);
}

ApprovalRequest WorkflowService::requestApproval(qint64 documentId) const
{
    // Only id is filled in; the other members keep their default values.
    ApprovalRequest request;
    // Every request is filed with role MANAGER at level 1 and status PENDING; the new id comes
    // back through RETURNING as the single scalar.
    request.id = DatabaseHelper::getConnection()
                     ->execute(QStringLiteral("INSERT INTO approval_requests (document_id, required_role, "
                                              "approval_level, status) VALUES (@id, 'MANAGER', 1, 'PENDING') "
                                              "RETURNING id"),
                               {{QStringLiteral("id"), documentId}})
                     .scalar()
                     .toLongLong();
    return request;
}
