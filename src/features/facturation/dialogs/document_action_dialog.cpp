/*
 * Builds a confirmation dialog from an Inputs value: title, explanation, a summary box with the
 * target, the total and the live remaining amount, optional paid and method fields, and a comment
 * field. Every edit of the paid field runs refresh(), which recomputes the remaining label through
 * paid() and its clamp into 0..total. The method is written to paymentMethod_ only when the user
 * activates an item. After the dialog closes, result() gathers the paid amount, the method and the
 * trimmed comment.
 */
#include "features/facturation/dialogs/document_action_dialog.h"

#include "core/l10n/app_localizations.h"
#include "features/facturation/widgets/document_colors.h"
#include "ui/theme/app_theme.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString money(double amount, const QString& currency)
{
    // Amounts within half a cent of zero print as 0.00, so a tiny negative residue never shows as
    // a signed zero.
    return QString::number(qAbs(amount) < 0.005 ? 0.0 : amount, 'f', 2) + QLatin1Char(' ') + currency;
}

// Clamps into 0..total, so with total 100, 150 gives 100 and -5 gives 0. A negative total
// collapses the range to 0, and every value then gives 0.
double bounded(double value, double total) { return qBound(0.0, value, qMax(0.0, total)); }

}  // namespace

QStringList DocumentActionDialog::standardPaymentMethods()
{
    // The codes stored with a document; paymentMethodLabel turns each into its display text.
    return {QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("bank_transfer"), QStringLiteral("check")};
}

QString DocumentActionDialog::paymentMethodLabel(const QString& code)
{
    // tr3 receives the French, English and Arabic texts of each label, in that order.
    if (code == QLatin1String("cash")) return tr3("Espèces", "Cash", "نقدي");
    if (code == QLatin1String("card")) return tr3("Carte", "Card", "بطاقة");
    if (code == QLatin1String("bank_transfer")) return tr3("Virement bancaire", "Bank Transfer", "تحويل بنكي");
    if (code == QLatin1String("check")) return tr3("Chèque", "Check", "شيك");
    return code;
}

DocumentActionDialog::DocumentActionDialog(const Inputs& inputs, QWidget* parent)
    : QDialog(parent), inputs_(inputs), paymentMethod_(inputs.initialPaymentMethod)
{
    setObjectName(QStringLiteral("documentActionDialog"));
    setWindowTitle(inputs.title);
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(inputs.title, this);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(17);
    title->setFont(tf);
    title->setWordWrap(true);
    outer->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    // The scroll area's 440 px minimum width leaves 20 px beside this fixed-width body.
    body->setFixedWidth(420);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* explanation = new QLabel(inputs.explanation, body);
    explanation->setWordWrap(true);
    explanation->setStyleSheet(QStringLiteral("color: #64748B;"));
    column->addWidget(explanation);

    auto* box = new QFrame(body);
    box->setObjectName(QStringLiteral("actionSummary"));
    box->setStyleSheet(QStringLiteral("#actionSummary { background: %1; border: 1px solid #E2E8F0; border-radius: 8px; }")
                           .arg(cssColor(adaptiveMutedSurface(this))));
    auto* lines = new QVBoxLayout(box);
    auto* target = new QLabel(inputs.targetLabel, box);
    target->setObjectName(QStringLiteral("targetLabel"));
    target->setStyleSheet(QStringLiteral("font-weight: bold; color: #1E293B;"));
    lines->addWidget(target);
    auto* total = new QLabel(tr3("Total : ", "Total: ", "الإجمالي: ") + money(inputs.total, inputs.currency), box);
    total->setObjectName(QStringLiteral("totalLabel"));
    lines->addWidget(total);
    remainingLabel_ = new QLabel(box);
    remainingLabel_->setObjectName(QStringLiteral("remainingLabel"));
    lines->addWidget(remainingLabel_);
    column->addWidget(box);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The start text uses two decimals and a point, the same form paid() falls back to.
    paid_ = new QLineEdit(QString::number(inputs.currentPaid, 'f', 2), body);
    paid_->setObjectName(QStringLiteral("paidField"));
    method_ = new QComboBox(body);
    method_->setObjectName(QStringLiteral("methodSelector"));
    // Each item carries its code as item data; only the label is shown.
    for (const QString& code : inputs.paymentMethods) method_->addItem(paymentMethodLabel(code), code);
    // A stored method outside the list shows no choice until one is picked.
    method_->setCurrentIndex(method_->findData(paymentMethod_));
    // Hidden fields still exist. paid() then returns the current paid amount clamped to the total,
    // and the method stays the initial one.
    if (inputs.showPaymentFields) {
        auto* paidRow = new QHBoxLayout;
        paidRow->addWidget(paid_, 1);
        paidRow->addWidget(new QLabel(inputs.currency, body));
        form->addRow(tr3("Total payé", "Total paid", "إجمالي المدفوع"), paidRow);
        form->addRow(tr3("Méthode de paiement", "Payment Method", "طريقة الدفع"), method_);
    } else {
        paid_->hide();
        method_->hide();
    }
    connect(paid_, &QLineEdit::textChanged, this, &DocumentActionDialog::refresh);
    // activated fires only on a user choice, not on the setCurrentIndex above, so the stored code
    // changes only when the user picks an item.
    connect(method_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) paymentMethod_ = method_->itemData(index).toString();
    });
    comment_ = new QPlainTextEdit(body);
    comment_->setObjectName(QStringLiteral("commentField"));
    comment_->setPlaceholderText(tr3("Pourquoi cette modification ?", "Why is this change being made?", "لماذا يُجرى هذا التغيير؟"));
    // Room for three text lines plus 16 px of padding.
    comment_->setFixedHeight(comment_->fontMetrics().lineSpacing() * 3 + 16);
    form->addRow(tr3("Notes internes", "Internal notes", "ملاحظات داخلية"), comment_);
    column->addLayout(form);
    column->addStretch(1);
    scroll->setWidget(body);
    scroll->setMinimumWidth(440);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr3("Annuler", "Cancel", "إلغاء"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* confirm = new QPushButton(inputs.confirmLabel, this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setDefault(true);
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: #14B8A6; color: white; border: none; "
                                          "border-radius: 6px; padding: 6px 16px; }"));
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    outer->addLayout(buttons);
    // Fills the remaining label before any edit has happened.
    refresh();
    resize(480, inputs.showPaymentFields ? 460 : 360);
}

double DocumentActionDialog::paid() const
{
    bool ok = false;
    const double typed = paid_->text().trimmed().toDouble(&ok);  // C locale: a point, never a comma
    // The amount already paid, as the field showed it at start.
    const double fallback = QString::number(inputs_.currentPaid, 'f', 2).toDouble();
    // With total 100, typing "150" gives 100, "-3" gives 0, and "abc" gives the start value
    // rounded to two decimals.
    return bounded(ok ? typed : fallback, inputs_.total);
}

// paid() is already within 0..total. With a negative total, paid() is 0 and this clamp turns the
// negative difference into 0. Total 100 and paid 40 give 60.
double DocumentActionDialog::remaining() const { return bounded(inputs_.total - paid(), inputs_.total); }

DocumentActionResult DocumentActionDialog::result() const
{
    DocumentActionResult r;
    // Read from the field at call time, so calling after the dialog closes still gives the last
    // typed amount.
    r.totalPaid = paid();
    r.paymentMethod = paymentMethod_;
    const QString comment = comment_->toPlainText().trimmed();
    // A comment made only of whitespace leaves comments unset.
    if (!comment.isEmpty()) r.comments = comment;
    return r;
}

void DocumentActionDialog::refresh()
{
    remainingLabel_->setText(tr3("Reste après modification : ", "Remaining after change: ", "المتبقي بعد التغيير: ") +
                             money(remaining(), inputs_.currency));
}
