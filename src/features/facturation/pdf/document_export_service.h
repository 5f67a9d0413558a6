#pragma once

#include "core/constants/store_details.h"
#include "core/models/document.h"

#include <QByteArray>
#include <QString>

// A document as an English summary report (A4 PDF) and as CSV rows for
// spreadsheets. Nothing is written to disk: the caller names and writes the
// result. Stateless; safe on worker threads.
class DocumentExportService
{
public:
    QByteArray exportToPdf(const DocumentBase& document, const StoreProfile& store = StoreDetails::current(),
                           const QDateTime& exportedAt = QDateTime::currentDateTime()) const;
    QString exportToCsv(const DocumentBase& document) const;

    // The store currency written before the amount, English separators
    // ("DZD1,234.50", "-DZD25.00").
    static QString money(double amount, const QString& currency);
    // The shortest text that reads back as the same value, whole values
    // with ".0" ("100.0", "0.30000000000000004", "1e+21").
    static QString number(double value);
    static QString csvCell(const QString& text);
};
