#pragma once

#include "features/client/services/client_export.h"

#include <QByteArray>

// The printed forms of a client's transaction export, with embedded faces
// (Latin and Arabic) so that every client name prints.
namespace clientexport {

struct Period
{
    std::optional<QDate> start;
    std::optional<QDate> end;
};

// A4 pages with 2 cm margins: title, scope, period (when set), the table
// and the totals.
QByteArray a4Pdf(const Client& client, Scope scope, const QList<Transaction>& transactions, const Period& period,
                 const QString& currency);
// One 80 mm roll page: the store, the client, the first 30 rows and the totals.
QByteArray receiptPdf(const Client& client, Scope scope, const QList<Transaction>& transactions,
                      const Period& period, const QString& storeName, const QString& currency);

}  // namespace clientexport
