#pragma once

#include "core/constants/store_details.h"
#include "core/models/document.h"

#include <QByteArray>
#include <QString>

// The letterhead of the A4 printout, from the store profile.
struct PdfTemplateConfig
{
    QString companyName;
    std::optional<QString> logoPath;
    QString activity;
    QString addressLine;
    QString phone;
    QString fax;
    QString email;
    QString nif;
    QString nis;
    QString rc;
    QString art;

    static PdfTemplateConfig fromStore(const StoreProfile& store = StoreDetails::current());
};

// The official French A4 printout of a commercial document: the store's
// letterhead on every page, the kind's title with number and date, the
// party, the lines, the totals with the stamp-duty row and the total in
// words, the place for stamp and signature, and a "DRAFT" or "CANCELLED"
// watermark. Sales orders and invoices get a quantity-only delivery note as
// a second section. Stateless; safe on worker threads.
class DocumentPdfService
{
public:
    QByteArray generatePreview(const DocumentBase& document,
                               const StoreProfile& store = StoreDetails::current()) const;

    // The title of a kind ("FACTURE N°").
    static QString titleFor(DocumentType type);
    // "#,##0.00" in French ("1 234,50" with the French group separator).
    static QString money(double amount);
    // "3" for a whole value, "2.50" otherwise.
    static QString quantity(double value);
    // Text that is mostly Arabic letters (once digits, punctuation and
    // blanks are set aside) reads right to left.
    static bool isPrimarilyArabic(const QString& text);
};
