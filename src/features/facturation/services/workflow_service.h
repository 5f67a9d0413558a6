#pragma once

#include "core/models/document.h"

// Whether a status move is allowed (a configured move of `workflow_configs`
// first, then the built-in table) and the filing of approval requests.
class WorkflowService
{
public:
    bool canTransition(const DocumentBase& document, DocumentStatus target) const;
    ApprovalRequest requestApproval(qint64 documentId) const;
};
