/*
 * Builds the modal form for one cash operation (deposit, extraction, expense or daily closure).
 * lookOf picks the title, button text, colour and icon for the kind. The constructor then creates
 * only the fields that kind uses and leaves the other field pointers null. Each edit emits
 * textsEdited with all current texts, so the owner can keep them and pass them back as initial
 * texts when it opens the dialog again. For expenses, suggestions rebuilds the completer's list on
 * each keystroke, adding the typed text as a new category.
 */
#include "features/cash/widgets/cash_operation_dialog.h"

#include "core/l10n/app_localizations.h"
#include "ui/widgets/icons.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

// Visual identity of one operation kind: window and header title, confirm-button text, accent
// colour and header icon.
struct Look
{
    QString title;
    QString confirm;
    QColor colour;
    ui::Icon icon;
};

Look lookOf(CashOperationDialog::Kind kind)
{
    // Each label is given in French, English and Arabic, in that order.
    switch (kind) {
    case CashOperationDialog::Kind::Deposit:
        return {tr3("Déposer de l'argent", "Deposit Money", "إيداع النقود"), tr3("Déposer", "Deposit", "إيداع"),
                QColor(0x38, 0x8E, 0x3C), ui::Icon::add};
    case CashOperationDialog::Kind::Extraction:
        return {tr3("Retirer de l'argent", "Extract Money", "سحب النقود"), tr3("Retirer", "Extract", "سحب"),
                QColor(0xD3, 0x2F, 0x2F), ui::Icon::remove};
    case CashOperationDialog::Kind::Expense:
        return {tr3("Ajouter une dépense", "Add Expense", "إضافة مصروف"), tr3("Ajouter", "Add", "إضافة"),
                QColor(0x7B, 0x1F, 0xA2), ui::Icon::receipt};
    case CashOperationDialog::Kind::Closure:
        break;
    }
    // Closure leaves the switch, and so does any value not listed in it, so it always gets the
    // closure look.
    return {tr3("Clôturer la recette", "Close Daily Receipt", "إغلاق الإيرادات اليومية"),
            tr3("Clôturer la recette", "Close Receipt", "إغلاق الإيرادات"), QColor(0x19, 0x76, 0xD2), ui::Icon::lock};
}

}  // namespace

QStringList CashOperationDialog::suggestions(const QStringList& categories, const QString& typed)
{
    // Matching is case-insensitive on the trimmed text. An empty query matches every category, so
    // the list starts full.
    const QString query = typed.trimmed().toLower();
    QStringList out;
    for (const QString& c : categories)
        if (c.toLower().contains(query)) out << c;
    // Any typed text that is not an exact existing category is offered as a new one. Example:
    // categories Rent and Fuel with "fu" typed give Fuel, fu; with "Fuel" typed they give only
    // Fuel.
    if (!query.isEmpty() && !categories.contains(typed.trimmed())) out << typed.trimmed();
    return out;
}

CashOperationDialog::CashOperationDialog(Kind kind, const Texts& texts, const QString& currency,
                                         const QStringList& categories, QWidget* parent)
    : QDialog(parent), kind_(kind)
{
    const Look look = lookOf(kind);
    setWindowTitle(look.title);
    setObjectName(QStringLiteral("cashOperationDialog"));
    // The direction follows the app language, so Arabic mirrors the form.
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(ui::pixmap(look.icon, look.colour.darker(130), 24));
    head->addWidget(icon);
    auto* title = new QLabel(look.title, this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    title->setFont(f);
    head->addWidget(title, 1);
    layout->addLayout(head);

    auto addLabel = [&](const QString& text) { layout->addWidget(new QLabel(text, this)); };
    addLabel(tr3("Montant", "Amount", "المبلغ"));
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(currency + QLatin1Char(' '), this));
    // The amount is filled from the texts kept by the owner, so an amount typed earlier reappears.
    amount_ = new QLineEdit(texts.amount, this);
    amount_->setObjectName(QStringLiteral("amountField"));
    amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountRow->addWidget(amount_, 1);
    layout->addLayout(amountRow);

    if (kind == Kind::Extraction) {
        addLabel(tr3("Raison (facultatif)", "Reason (Optional)", "السبب (اختياري)"));
        reason_ = new QLineEdit(texts.reason, this);
        reason_->setObjectName(QStringLiteral("reasonField"));
        layout->addWidget(reason_);
    }
    if (kind == Kind::Expense) {
        addLabel(tr3("Catégorie", "Category", "الفئة"));
        // Starts empty each time: the category used is the one shown.
        category_ = new QLineEdit(QString(), this);
        category_->setObjectName(QStringLiteral("categoryField"));
        // The completer's model starts with all categories and is refilled from textEdited. That
        // signal fires only on user typing, so setting the text in code does not refill the list.
        auto* model = new QStringListModel(suggestions(categories, QString()), this);
        auto* completer = new QCompleter(model, this);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        // Unfiltered popup mode shows the model's list as it is, so the extra typed-text entry
        // from suggestions is not filtered away.
        completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        category_->setCompleter(completer);
        connect(category_, &QLineEdit::textEdited, this, [model, categories](const QString& typed) {
            model->setStringList(suggestions(categories, typed));
        });
        layout->addWidget(category_);
    }
    if (kind == Kind::Expense || kind == Kind::Closure) {
        addLabel(tr3("Description (facultatif)", "Description (Optional)", "الوصف (اختياري)"));
        description_ = new QPlainTextEdit(texts.description, this);
        description_->setObjectName(QStringLiteral("descriptionField"));
        // Sized to two text lines plus 16 px of frame and padding.
        description_->setFixedHeight(QFontMetrics(description_->font()).lineSpacing() * 2 + 16);
        layout->addWidget(description_);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr3("Annuler", "Cancel", "إلغاء"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    confirm_ = new QPushButton(look.confirm, this);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 14px; border-radius: 6px; }")
                                .arg(look.colour.name()));
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);

    // These connections are made after the fields are filled from the kept texts, so building the
    // dialog emits nothing. Every later change, typed or set in code, emits the whole set of
    // texts.
    auto edited = [this] { emit textsEdited(this->texts()); };
    connect(amount_, &QLineEdit::textChanged, this, edited);
    if (reason_) connect(reason_, &QLineEdit::textChanged, this, edited);
    if (category_) connect(category_, &QLineEdit::textChanged, this, edited);
    if (description_) connect(description_, &QPlainTextEdit::textChanged, this, edited);
}

CashOperationDialog::Texts CashOperationDialog::texts() const
{
    Texts t;
    t.amount = amount_->text();
    // Fields the kind has no use for are null and leave their texts empty.
    if (reason_) t.reason = reason_->text();
    if (category_) t.category = category_->text();
    if (description_) t.description = description_->toPlainText();
    return t;
}
