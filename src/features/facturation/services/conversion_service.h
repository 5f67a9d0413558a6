#pragma once

#include "core/models/document.h"
#include "core/services/documents/document_numbering_service.h"

// Turns a document into an unsaved document of a following kind, with a
// new number. The new document keeps the lines, party, dates, notes,
// discount and payment of its source, and points back at it; it is not
// linked to the source's transaction (that sale or purchase stays with the
// source alone).
class ConversionService
{
public:
    explicit ConversionService(DocumentNumberingService numbering = {}) : numbering_(numbering) {}

    DocumentBase convert(const DocumentBase& document, DocumentType target) const;

private:
    DocumentNumberingService numbering_;
};
