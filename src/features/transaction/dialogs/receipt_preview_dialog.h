#pragma once

#include <QByteArray>
#include <QDialog>

namespace ui {
class PdfPreview;
}
class QPushButton;

// Shows a finished ticket exactly as it will print; accepted on "Print",
// rejected on "Cancel" or when closed.
class ReceiptPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReceiptPreviewDialog(QByteArray pdf, QWidget* parent = nullptr);

    ui::PdfPreview* preview() const { return preview_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QByteArray pdf_;
    ui::PdfPreview* preview_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
