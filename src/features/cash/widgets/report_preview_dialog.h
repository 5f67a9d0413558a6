#pragma once

#include <QByteArray>
#include <QDialog>

namespace ui {
class PdfPreview;
}

// A finished PDF shown page by page, to be saved under its file name or
// printed exactly as shown.
class ReportPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    ReportPreviewDialog(const QByteArray& pdf, const QString& fileName, QWidget* parent = nullptr);

    const QByteArray& pdf() const { return pdf_; }
    const QString& fileName() const { return fileName_; }
    ui::PdfPreview* preview() const { return preview_; }

private:
    QByteArray pdf_;
    QString fileName_;
    ui::PdfPreview* preview_;
};
