/*
 * Builds a preview dialog for a receipt PDF: a title, a bordered frame holding a PdfPreview, and
 * Cancel and Print buttons that reject and accept the dialog. If PdfPreview::setPdf reports
 * failure, the preview is hidden and a wrapped error label takes its place in the same frame, so
 * the dialog still opens and both buttons still work. The size is then capped against the parent's
 * window, or the primary screen's available area, or 1024×768 when neither exists.
 */
#include "features/transaction/dialogs/receipt_preview_dialog.h"

#include "core/l10n/app_localizations.h"
#include "ui/widgets/pdf_preview.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The bytes are moved into pdf_, which the dialog holds for its lifetime; setPdf below is given
// that member.
ReceiptPreviewDialog::ReceiptPreviewDialog(QByteArray pdf, QWidget* parent) : QDialog(parent), pdf_(std::move(pdf))
{
    setWindowTitle(tr3(QStringLiteral("Aperçu du reçu"), QStringLiteral("Receipt Preview"),
                       QStringLiteral("معاينة الإيصال")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);

    auto* title = new QLabel(windowTitle(), this);
    QFont titleFont = title->font();
    // The title uses 1.4 times the default point size of the label's font.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("receiptPreviewFrame"));
    frame->setStyleSheet(QStringLiteral("#receiptPreviewFrame { border: 1px solid grey; border-radius: 4px; }"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    preview_ = new ui::PdfPreview(frame, 500);
    frameLayout->addWidget(preview_);
    // A false return from setPdf means the bytes could not be shown, so the frame gets a text
    // label instead of an empty preview.
    if (!preview_->setPdf(pdf_)) {
        preview_->hide();
        auto* failed = new QLabel(QStringLiteral("Error generating preview: ")
                                      + QStringLiteral("the document is not a readable PDF"),
                                  frame);
        failed->setWordWrap(true);
        failed->setContentsMargins(16, 16, 16, 16);
        frameLayout->addWidget(failed);
    }
    layout->addWidget(frame, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(tr3(QStringLiteral("Annuler"), QStringLiteral("Cancel"), QStringLiteral("إلغاء")), this);
    cancel_->setFlat(true);
    print_ = new QPushButton(tr3(QStringLiteral("Imprimer"), QStringLiteral("Print"), QStringLiteral("طباعة")), this);
    // Print is the default button, so Enter in the dialog accepts it.
    print_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addSpacing(8);
    buttons->addWidget(print_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(print_, &QPushButton::clicked, this, &QDialog::accept);

    // At most 80 % of the window's width and 85 % of its height.
    const QWidget* host = parent ? parent->window() : nullptr;
    // Example: a parent window of 1000×800 gives a maximum of 800×680, a frame at most 480 high,
    // and a starting size of 560×680.
    const QSize area = host ? host->size()
                            : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize()
                                                                : QSize(1024, 768));
    setMaximumSize(int(area.width() * 0.8), int(area.height() * 0.85));
    frame->setMaximumHeight(int(area.height() * 0.6));
    resize(std::min(560, maximumWidth()), maximumHeight());
}
