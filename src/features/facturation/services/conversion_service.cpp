/*
 * Builds an unsaved follow-on document from a source. It refuses a target kind that the source
 * does not list among its conversion targets, then sets the new kind, a fresh number from the
 * numbering service and a back-link to the source's id.
 */
#include "features/facturation/services/conversion_service.h"

#include <stdexcept>

DocumentBase ConversionService::convert(const DocumentBase& document, DocumentType target) const
{
    // This check runs first, so a refused conversion never calls the numbering service.
    if (!document.getConversionTargets().contains(target))
        throw std::runtime_error(QStringLiteral("Conversion from %1 to %2 is not allowed")
                                     .arg(documentkind::code(document.documentType), documentkind::code(target))
                                     .toStdString());
    DocumentBase::Changes changes;
    changes.documentType = target;
    changes.documentNumber = numbering_.generateNumber(target);
    changes.sourceDocumentId = document.id;
    // Linking the copy too would hand one sale's payments to two documents.
    changes.legacyTransactionId = std::optional<qint64>();
    DocumentBase converted = document.copyWith(changes);
    // The id carried over from the source is cleared, so the result reads as not yet saved.
    converted.id.reset();
    converted.stored.reset();
    return converted;
}
