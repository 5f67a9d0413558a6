/*
 * Shows a finished PDF in a preview that fills the dialog, with Save, Print and Close buttons
 * below it. The PDF bytes given to the constructor are kept, and both Save and Print use them, so
 * the saved file and the printed pages come from the same data as the preview. Save suggests the
 * file name inside the user's documents folder. Errors from saving or printing appear in a message
 * bar on the dialog.
 */
#include "features/cash/widgets/report_preview_dialog.h"

#include "core/l10n/app_localizations.h"
#include "ui/reports/pdf_kit.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/pdf_preview.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

ReportPreviewDialog::ReportPreviewDialog(const QByteArray& pdf, const QString& fileName, QWidget* parent)
    : QDialog(parent), pdf_(pdf), fileName_(fileName), preview_(new ui::PdfPreview(this))
{
    setWindowTitle(fileName);
    setObjectName(QStringLiteral("reportPreviewDialog"));
    resize(720, 860);
    auto* layout = new QVBoxLayout(this);
    preview_->setPdf(pdf);
    // Stretch factor 1 gives the preview all the spare height, and the button row keeps its
    // natural height.
    layout->addWidget(preview_, 1);
    auto* row = new QHBoxLayout;
    // The leading stretch pushes the three buttons to the trailing edge of the row.
    row->addStretch(1);
    auto* save = new QPushButton(tr3("Enregistrer", "Save", "حفظ"), this);
    auto* print = new QPushButton(tr3("Imprimer", "Print", "طباعة"), this);
    auto* close = new QPushButton(tr3("Fermer", "Close", "إغلاق"), this);
    row->addWidget(save);
    row->addWidget(print);
    row->addWidget(close);
    layout->addLayout(row);
    // Close accepts the dialog rather than rejecting it, so a caller checking exec() sees Accepted
    // after Close.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(save, &QPushButton::clicked, this, [this] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString path = QFileDialog::getSaveFileName(this, fileName_, QDir(folder).filePath(fileName_),
                                                          QStringLiteral("PDF (*.pdf)"));
        // An empty path means the user cancelled the file dialog, and nothing is written.
        if (path.isEmpty()) return;
        QFile file(path);
        // A write shorter than the data counts as a failure, just like a failed open; in both
        // cases the file's error text is shown.
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf_) != pdf_.size())
            ui::MessageBar::show(this, file.errorString(), ui::MessageBar::Kind::Error);
    });
    connect(print, &QPushButton::clicked, this, [this] {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, this);
        // Cancelling the print dialog prints nothing.
        if (dialog.exec() != QDialog::Accepted) return;
        try {
            // Exceptions from printing are caught here and shown as messages, so they do not
            // escape the slot.
            pdf::printPdf(pdf_, printer);
        } catch (const std::exception& e) {
            ui::MessageBar::show(this, QString::fromUtf8(e.what()), ui::MessageBar::Kind::Error);
        }
    });
}
