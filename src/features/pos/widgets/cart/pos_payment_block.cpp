/*
 * Builds and keeps in step the payment half of the till for one sale window: customer search with
 * client suggestions, discount, the chosen client's debt and card bar, amount paid, the totals
 * card with amount tendered and change, and four checkout buttons. Field contents are not kept
 * here: each edit is written into the sale provider for the current window, and refresh reads that
 * window back and sets every text, visibility, check state and enabled state from it. refresh runs
 * on every changed signal of the sale or client provider, so an edit travels widget, provider,
 * changed signal, refresh. The window is followed by its key, with its last index as a fallback,
 * so the block stays on the same sale when its index shifts.
 */
#include "features/pos/widgets/cart/pos_payment_block.h"

#include "core/l10n/app_localizations.h"
#include "features/client/providers/client_provider.h"
#include "features/client/screens/client_details_screen.h"
#include "features/client/screens/client_form_screen.h"
#include "features/pos/providers/pos_sale_provider.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Item data roles in the suggestion model: the id picks the client when a suggestion is activated,
// and the bare name is what the completer writes into the customer field.
constexpr int kClientIdRole = Qt::UserRole + 1;
constexpr int kClientNameRole = Qt::UserRole + 2;

// Parses a typed amount, ignoring surrounding spaces: blank, unreadable, infinite or NaN text
// gives no value. " 12.5 " gives 12.5, "abc" gives none.
std::optional<double> number(const QString& text)
{
    if (text.trimmed().isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Keeps what a money field accepts: digits, one point, two decimals.
QString moneyPrefix(const QString& text)
{
    // Anchored at the start, so the longest allowed prefix is kept and the rest dropped: "12.345"
    // becomes "12.34", "1a2" becomes "1", "-5" becomes "". Static so the pattern is compiled once.
    static const QRegularExpression allowed(QStringLiteral("^\\d*\\.?\\d{0,2}"));
    return allowed.match(text).captured(0);
}

// An amount reads left to right also inside a right-to-left sentence.
QString money(double value, const QString& currency)
{
    const QString text = QString::number(value, 'f', 2) + QLatin1Char(' ') + currency;
    // In right-to-left layouts the text is wrapped in Unicode left-to-right isolate and
    // pop-directional-isolate marks, so the digits and the currency keep their order inside the
    // surrounding sentence.
    return AppLocalizations::of().isRightToLeft() ? QChar(0x2066) + text + QChar(0x2069) : text;
}

QString amountRangeText()
{
    return tr3("Le montant doit être entre 0 et le total", "Amount must be between 0 and total",
               "يجب أن يكون المبلغ بين 0 والإجمالي");
}

QToolButton* segment(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    button->setMinimumSize(44, 36);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// QLineEdit::setText moves the cursor to the end and clears undo history; skipping identical text
// leaves the cursor where the user is typing when refresh writes back what was just typed.
void setTextKeepingCaret(QLineEdit* field, const QString& text)
{
    if (field->text() != text) field->setText(text);
}

QLineEdit* moneyField(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setClearButtonEnabled(true);
    field->setMinimumHeight(36);
    return field;
}

// Error labels start hidden; refresh shows each one only while its text is non-empty.
QLabel* errorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->hide();
    return label;
}

}  // namespace

// Text for the amount paid field, derived from the amount tendered: capped at the total unless the
// excess goes to the client's debt. Shortest form, with ".0" added to whole numbers: tendered
// 1500, total 1200, no excess to debt gives "1200.0"; with it, "1500.0"; 12.5 stays "12.5".
QString PosPaymentBlock::amountPaidFor(double tendered, double total, bool excessToDebt)
{
    const double paid = excessToDebt ? tendered : std::min(tendered, total);
    QString text = QString::number(paid, 'g', QLocale::FloatingPointShortest);
    // Exponent forms such as "1e+21" are left without ".0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

// A null sale provider leaves the block inert: window() returns -1 and every handler returns
// early.
PosPaymentBlock::PosPaymentBlock(PosSaleProvider* sale, int window, ClientProvider* clients, QWidget* parent)
    : QWidget(parent), sale_(sale), clients_(clients)
{
    setObjectName(QStringLiteral("posPaymentBlock"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // build must run before setWindow, because setWindow calls refresh, which touches every widget
    // build creates.
    build();
    setWindow(window);
    // Any change in either provider redraws the whole block through refresh.
    if (sale) connect(sale, &PosSaleProvider::changed, this, &PosPaymentBlock::refresh);
    if (clients) connect(clients, &ClientProvider::changed, this, &PosPaymentBlock::refresh);
    refresh();
}

void PosPaymentBlock::setWindow(int window)
{
    // A missing provider or an out-of-range index is ignored, and the block keeps its current
    // window.
    if (!sale_ || window < 0 || window >= sale_->windowCount()) return;
    // The key is stored rather than only the index, so window() finds the same sale after its
    // index changes.
    key_ = sale_->window(window).key;
    lastIndex_ = window;
    refresh();
}

// Resolves the window by key first; if that key is gone, the last known index clamped to the
// count: lastIndex_ 3 with two windows gives 1, no windows gives -1. Every handler checks for -1
// before using the provider, which also covers a null provider.
int PosPaymentBlock::window() const
{
    if (!sale_) return -1;
    const int w = sale_->windowIndexOfKey(key_);
    if (w >= 0) return w;
    return sale_->windowCount() > 0 ? std::min(lastIndex_, sale_->windowCount() - 1) : -1;
}

void PosPaymentBlock::build()
{
    // Without a provider there are no store settings to read, so a fixed currency code labels the
    // amount segment.
    const QString currency = sale_ ? sale_->storeSettings().currency : QStringLiteral("DZD");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 10, 12, 10);
    root->setSpacing(12);
    auto* halves = new QHBoxLayout;
    halves->setSpacing(8);
    root->addLayout(halves);

    // ---- first half: customer, client bar, amount paid
    auto* first = new QVBoxLayout;
    first->setSpacing(6);
    halves->addLayout(first, 1);
    auto* customerRow = new QHBoxLayout;
    customerRow->setSpacing(6);
    newClient_ = new QToolButton(this);
    newClient_->setObjectName(QStringLiteral("newClient"));
    newClient_->setIcon(ui::icon(ui::Icon::add, AppTheme::current().primary, 20));
    newClient_->setToolTip(tr3("Nouveau client", "New client", "عميل جديد"));
    newClient_->setFixedSize(36, 36);
    connect(newClient_, &QToolButton::clicked, this, &PosPaymentBlock::openClientForm);
    customerRow->addWidget(newClient_);

    auto* customerBox = new QVBoxLayout;
    customerBox->setSpacing(2);
    customer_ = new QLineEdit(this);
    customer_->setObjectName(QStringLiteral("customer"));
    customer_->setPlaceholderText(tr3("Client", "Customer", "العميل"));
    customer_->setMinimumHeight(36);
    customer_->addAction(ui::icon(ui::Icon::person, adaptiveMutedText(this), 18), QLineEdit::LeadingPosition);
    // The eye action opens the client's details; it is kept as a dynamic property so refresh can
    // find it and show it only while a client is chosen.
    QAction* eye = customer_->addAction(ui::icon(ui::Icon::visibility, AppTheme::current().primary, 18),
                                        QLineEdit::TrailingPosition);
    details_ = nullptr;
    connect(eye, &QAction::triggered, this, &PosPaymentBlock::openClientDetails);
    customer_->setProperty("eyeAction", QVariant::fromValue(static_cast<QObject*>(eye)));
    suggestions_ = new QStandardItemModel(this);
    completer_ = new QCompleter(suggestions_, this);
    // Unfiltered: the model already holds the client provider's search results, so the completer
    // lists them all instead of filtering them again.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    // A chosen suggestion reads as the client's name alone.
    completer_->setCompletionRole(kClientNameRole);
    completer_->setMaxVisibleItems(6);
    completer_->popup()->setMaximumWidth(360);
    completer_->popup()->setMaximumHeight(200);
    completer_->setWidget(customer_);
    // Activation passes only the id; chooseClient looks the client up again in the loaded list.
    connect(completer_, QOverload<const QModelIndex&>::of(&QCompleter::activated), this,
            [this](const QModelIndex& index) { chooseClient(index.data(kClientIdRole).toLongLong()); });
    // textEdited fires for user typing only, not for refresh's setText, so writing provider text
    // back into the field does not loop into the provider. Each keystroke stores the text and
    // rebuilds the suggestions.
    connect(customer_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int w = window();
        if (w < 0) return;
        sale_->setCustomerText(w, text);
        fillSuggestions(text);
    });
    customerError_ = errorLabel(this);
    customerError_->setObjectName(QStringLiteral("customerError"));
    customerBox->addWidget(customer_);
    customerBox->addWidget(customerError_);
    customerRow->addLayout(customerBox, 1);

    auto* discountBox = new QVBoxLayout;
    discountBox->setSpacing(2);
    auto* discountLine = new QHBoxLayout;
    discountLine->setSpacing(4);
    discount_ = moneyField(tr3("Remise", "Discount", "الخصم"), this);
    discount_->setObjectName(QStringLiteral("discount"));
    // Rejected characters are cut by moneyPrefix and the field is rewritten, so the provider only
    // ever receives the kept prefix.
    connect(discount_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = moneyPrefix(text);
        if (kept != text) discount_->setText(kept);
        if (const int w = window(); w >= 0) sale_->setDiscountText(w, kept);
    });
    amountMode_ = segment(currency, this);
    amountMode_->setObjectName(QStringLiteral("discountAmountMode"));
    percentMode_ = segment(QStringLiteral("%"), this);
    percentMode_->setObjectName(QStringLiteral("discountPercentMode"));
    // The segment buttons have no button group; their checked states come from the window's
    // isPercentageDiscount in refresh.
    connect(amountMode_, &QToolButton::clicked, this, [this] {
        if (const int w = window(); w >= 0) sale_->setPercentageDiscount(w, false);
    });
    connect(percentMode_, &QToolButton::clicked, this, [this] {
        if (const int w = window(); w >= 0) sale_->setPercentageDiscount(w, true);
    });
    discountLine->addWidget(discount_, 1);
    discountLine->addWidget(amountMode_);
    discountLine->addWidget(percentMode_);
    discountError_ = errorLabel(this);
    discountError_->setObjectName(QStringLiteral("discountError"));
    discountBox->addLayout(discountLine);
    discountBox->addWidget(discountError_);
    customerRow->addLayout(discountBox, 1);
    first->addLayout(customerRow);

    // Client bar: debt, card balance, how he pays.
    clientBar_ = new QFrame(this);
    clientBar_->setObjectName(QStringLiteral("clientBar"));
    auto* bar = new QGridLayout(clientBar_);
    bar->setContentsMargins(10, 4, 10, 4);
    bar->setHorizontalSpacing(12);
    bar->setVerticalSpacing(2);
    debt_ = new QLabel(clientBar_);
    debt_->setObjectName(QStringLiteral("previousDebt"));
    debt_->setWordWrap(true);
    cardBalance_ = new QLabel(clientBar_);
    cardBalance_->setObjectName(QStringLiteral("cardBalance"));
    cardBalance_->setWordWrap(true);
    methodSelector_ = new QWidget(clientBar_);
    auto* methods = new QHBoxLayout(methodSelector_);
    methods->setContentsMargins(0, 0, 0, 0);
    methods->setSpacing(0);
    cashMethod_ = segment(tr3("Espèces", "Cash", "نقدًا"), methodSelector_);
    cashMethod_->setObjectName(QStringLiteral("payCash"));
    cardMethod_ = segment(tr3("Carte", "Card", "بطاقة"), methodSelector_);
    cardMethod_->setObjectName(QStringLiteral("payCard"));
    methods->addWidget(cashMethod_);
    methods->addWidget(cardMethod_);
    connect(cashMethod_, &QToolButton::clicked, this, [this] {
        if (const int w = window(); w >= 0) sale_->setClientPaymentMethod(w, QStringLiteral("cash"));
    });
    // Choosing the card method also clears the window's amount paid text; the amount paid field is
    // then hidden and replaced by the card field.
    connect(cardMethod_, &QToolButton::clicked, this, [this] {
        const int w = window();
        if (w < 0) return;
        sale_->setClientPaymentMethod(w, QStringLiteral("quillmark_card"));
        sale_->setAmountPaidText(w, QString());
    });
    // Debt and card side by side; how he pays beside them, or under them
    // when the half is narrow.
    bar->addWidget(debt_, 0, 0);
    bar->addWidget(cardBalance_, 0, 1);
    bar->addWidget(methodSelector_, 0, 2, 2, 1, Qt::AlignVCenter);
    bar->setColumnStretch(0, 1);
    bar->setColumnStretch(1, 1);
    first->addWidget(clientBar_);
    first->addSpacing(6);

    // amountPaid_ and cardField_ share one place in the layout: refresh shows exactly one of them,
    // depending on card mode.
    amountPaid_ = moneyField(tr3("Montant payé", "Amount Paid", "المبلغ المدفوع"), this);
    amountPaid_->setObjectName(QStringLiteral("amountPaid"));
    amountPaid_->addAction(ui::icon(ui::Icon::money, adaptiveMutedText(this), 18), QLineEdit::LeadingPosition);
    connect(amountPaid_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = moneyPrefix(text);
        if (kept != text) amountPaid_->setText(kept);
        if (const int w = window(); w >= 0) sale_->setAmountPaidText(w, kept);
    });
    cardField_ = new QLineEdit(this);
    cardField_->setObjectName(QStringLiteral("cardAfterSale"));
    cardField_->setReadOnly(true);
    cardField_->setMinimumHeight(36);
    cardField_->setPlaceholderText(tr3("Montant payé", "Amount Paid", "المبلغ المدفوع"));
    cardField_->addAction(ui::icon(ui::Icon::payments, AppTheme::current().primary, 18), QLineEdit::LeadingPosition);
    amountPaidError_ = errorLabel(this);
    amountPaidError_->setObjectName(QStringLiteral("amountPaidError"));
    auto* paidCaption = new QLabel(tr3("Montant payé", "Amount Paid", "المبلغ المدفوع"), this);
    paidCaption->setObjectName(QStringLiteral("amountPaidCaption"));
    first->addWidget(paidCaption);
    first->addWidget(amountPaid_);
    first->addWidget(cardField_);
    first->addWidget(amountPaidError_);
    first->addStretch(1);

    // ---- second half: the totals card
    totalsCard_ = new QFrame(this);
    totalsCard_->setObjectName(QStringLiteral("totalsCard"));
    auto* card = new QVBoxLayout(totalsCard_);
    card->setContentsMargins(14, 10, 14, 10);
    card->setSpacing(6);
    total_ = new QLabel(totalsCard_);
    total_->setObjectName(QStringLiteral("total"));
    total_->setWordWrap(true);
    QFont totalFont = total_->font();
    totalFont.setBold(true);
    totalFont.setPixelSize(30);
    total_->setFont(totalFont);
    card->addWidget(total_);
    auto* amountCaption = new QLabel(tr3("Montant", "Amount", "المبلغ"), totalsCard_);
    card->addWidget(amountCaption);
    amount_ = moneyField(tr3("Montant", "Amount", "المبلغ"), totalsCard_);
    amount_->setObjectName(QStringLiteral("amount"));
    amount_->addAction(ui::icon(ui::Icon::money, adaptiveMutedText(this), 18), QLineEdit::LeadingPosition);
    // amountEdited stores the amount tendered and also derives the amount paid from it.
    connect(amount_, &QLineEdit::textEdited, this, &PosPaymentBlock::amountEdited);
    card->addWidget(amount_);
    amountError_ = errorLabel(totalsCard_);
    amountError_->setObjectName(QStringLiteral("amountError"));
    card->addWidget(amountError_);
    changeRow_ = new QWidget(totalsCard_);
    auto* changeLine = new QHBoxLayout(changeRow_);
    changeLine->setContentsMargins(0, 0, 0, 0);
    changeLabel_ = new QLabel(tr3("Monnaie", "Change", "الباقي"), changeRow_);
    changeLabel_->setObjectName(QStringLiteral("changeLabel"));
    changeValue_ = new QLabel(changeRow_);
    changeValue_->setObjectName(QStringLiteral("changeValue"));
    QFont changeFont = changeValue_->font();
    changeFont.setBold(true);
    changeFont.setPixelSize(22);
    changeValue_->setFont(changeFont);
    changeLine->addWidget(changeLabel_);
    changeLine->addStretch(1);
    changeLine->addWidget(changeValue_);
    card->addWidget(changeRow_);
    excess_ = new QWidget(totalsCard_);
    excess_->setObjectName(QStringLiteral("excessChoice"));
    auto* excessLayout = new QVBoxLayout(excess_);
    excessLayout->setContentsMargins(0, 0, 0, 0);
    excessLayout->setSpacing(2);
    auto* hint = new QLabel(tr3("Excédent : monnaie ou réduction de dette",
                                "Excess amount: use for change or to reduce debt", "المبلغ الزائد: باقٍ أو تخفيض الدين"),
                            excess_);
    hint->setWordWrap(true);
    excessLayout->addWidget(hint);
    auto* excessButtons = new QHBoxLayout;
    excessButtons->setSpacing(0);
    keepChange_ = segment(tr3("Monnaie", "Change", "الباقي"), excess_);
    keepChange_->setObjectName(QStringLiteral("keepChange"));
    reduceDebt_ = segment(tr3("Réduire dette", "Reduce debt", "تخفيض الدين"), excess_);
    reduceDebt_->setObjectName(QStringLiteral("reduceDebt"));
    for (QToolButton* b : {keepChange_, reduceDebt_}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        excessButtons->addWidget(b, 1);
    }
    excessLayout->addLayout(excessButtons);
    connect(keepChange_, &QToolButton::clicked, this, [this] {
        if (const int w = window(); w >= 0) sale_->setReduceDebt(w, false);
    });
    connect(reduceDebt_, &QToolButton::clicked, this, [this] {
        if (const int w = window(); w >= 0) sale_->setReduceDebt(w, true);
    });
    card->addWidget(excess_);
    card->addStretch(1);
    halves->addWidget(totalsCard_, 1);

    // ---- the four buttons
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    checkout_ = new QPushButton(tr3("Paiement", "Checkout", "إتمام الدفع"), this);
    checkout_->setObjectName(QStringLiteral("checkout"));
    print_ = new QPushButton(tr3("Imprimer", "Print", "طباعة"), this);
    print_->setObjectName(QStringLiteral("print"));
    debtCheckout_ = new QPushButton(tr3("Dept", "Dept", "الديون"), this);
    debtCheckout_->setObjectName(QStringLiteral("debt"));
    versement_ = new QPushButton(QStringLiteral("Versement"), this);
    versement_->setObjectName(QStringLiteral("versement"));
    for (QPushButton* button : {checkout_, print_, debtCheckout_, versement_}) {
        button->setMinimumHeight(44);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    root->addLayout(buttons);
    // The handler runs checkout only when the window has lines; either way focus returns to the
    // amount field.
    connect(checkout_, &QPushButton::clicked, this, [this] {
        const int w = window();
        if (w < 0) return;
        if (!sale_->window(w).cart.isEmpty()) sale_->handleCheckout(w, false);
        amount_->setFocus();
    });
    // Print passes true where Checkout passes false; refresh keeps this button disabled while the
    // cart is empty.
    connect(print_, &QPushButton::clicked, this, [this] {
        if (const int w = window(); w >= 0) sale_->handleCheckout(w, true);
        amount_->setFocus();
    });
    connect(debtCheckout_, &QPushButton::clicked, this, [this] {
        if (const int w = window(); w >= 0) sale_->handleDebtCheckout(w);
    });
    connect(versement_, &QPushButton::clicked, this, [this] {
        if (const int w = window(); w >= 0) sale_->handleVersementCheckout(w);
    });

    // A soft shadow offset upward, drawn above the block's top edge.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, -2);
    shadow->setColor(withOpacity(Qt::black, 0.10));
    setGraphicsEffect(shadow);
    setAttribute(Qt::WA_StyledBackground);
    restyle();
}

void PosPaymentBlock::restyle()
{
    const ThemeData& theme = AppTheme::current();
    // styledFor_ records the primary colour and dark flag the style sheets were built for, so
    // changeEvent can tell a new theme from palette changes caused by those sheets.
    styledFor_ = theme.primary.name() + (theme.dark ? QStringLiteral("d") : QStringLiteral("l"));
    const QString error = QStringLiteral("color: %1; font-size: 11px;").arg(theme.error.name());
    for (QLabel* label : {customerError_, discountError_, amountPaidError_, amountError_}) label->setStyleSheet(error);
    setStyleSheet(QStringLiteral("#posPaymentBlock { background: %1; border-top-left-radius: 14px;"
                                 " border-top-right-radius: 14px; }")
                      .arg(theme.surface.name()));
    totalsCard_->setStyleSheet(QStringLiteral("#totalsCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                   .arg(theme.dark ? theme.surface.lighter(130).name() : QStringLiteral("#F3F4F6"),
                                        cssColor(withOpacity(adaptiveBorder(this), 0.6))));
    amount_->setStyleSheet(theme.dark ? QString() : QStringLiteral("QLineEdit { background: white; }"));
    clientBar_->setStyleSheet(QStringLiteral("#clientBar { background: %1; border-radius: 10px; }")
                                  .arg(cssColor(withOpacity(theme.primary, 0.08))));
    total_->setStyleSheet(QStringLiteral("color: %1;").arg(theme.primary.name()));
    const QString segmentStyle = QStringLiteral(
        "QToolButton { border: 1px solid %1; padding: 4px 10px; background: transparent; }"
        " QToolButton:checked { background: %2; color: %3; border-color: %2; }");
    // All six segment buttons share one style: outlined, filled with the primary colour when
    // checked.
    for (QToolButton* b : {amountMode_, percentMode_, cashMethod_, cardMethod_, keepChange_, reduceDebt_})
        b->setStyleSheet(segmentStyle.arg(cssColor(withOpacity(theme.primary, 0.5)), theme.primary.name(),
                                          theme.onPrimary.name()));
    const QString button = QStringLiteral(
        "QPushButton { background: %1; color: %2; border: none; border-radius: 10px; font-size: 16px;"
        " font-weight: 600; padding: 6px 8px; } QPushButton:disabled { background: %3; color: %4; }");
    const QString off = cssColor(withOpacity(theme.onSurface, 0.12)), offText = cssColor(withOpacity(theme.onSurface, 0.38));
    checkout_->setStyleSheet(button.arg(theme.primary.name(), theme.onPrimary.name(), off, offText));
    print_->setStyleSheet(button.arg(theme.secondary.name(), theme.onSecondary.name(), off, offText));
    debtCheckout_->setStyleSheet(button.arg(QStringLiteral("#D32F2F"), QStringLiteral("white"), off, offText));
    versement_->setStyleSheet(button.arg(QStringLiteral("#3F51B5"), QStringLiteral("white"), off, offText));
}

void PosPaymentBlock::changeEvent(QEvent* event)
{
    // The totalsCard_ check returns for palette changes that arrive before build has created the
    // widgets restyle touches.
    QWidget::changeEvent(event);
    // Restyling sets style sheets, which change the palette again: only a
    // new theme restyles.
    if (event->type() != QEvent::PaletteChange || !totalsCard_) return;
    // The key is built exactly as in restyle; equal keys mean the current theme is already
    // applied.
    const ThemeData& theme = AppTheme::current();
    const QString key = theme.primary.name() + (theme.dark ? QStringLiteral("d") : QStringLiteral("l"));
    if (key == styledFor_) return;
    restyle();
}

// Reads the window's stored text, not the field. Empty is no error; unreadable or negative is. A
// percentage must not exceed 100, an amount must not exceed the subtotal, each with 1e-9 slack:
// subtotal 500 accepts "500" and rejects "500.01".
QString PosPaymentBlock::discountError() const
{
    const int w = window();
    if (w < 0) return {};
    const PosSaleWindow& win = sale_->window(w);
    if (win.discountText.trimmed().isEmpty()) return {};
    const std::optional<double> value = number(win.discountText);
    const bool bad = !value || *value < 0 || (win.isPercentageDiscount ? *value > 100 + 1e-9
                                                                        : *value > sale_->subtotal(w) + 1e-9);
    return bad ? tr3("Veuillez entrer un montant de remise valide", "Please enter a valid discount amount",
                     "يرجى إدخال مبلغ خصم صالح")
               : QString();
}

// No error in card mode, where the field is hidden, nor for an empty field. Otherwise the amount
// must be at least 0 and, unless a client is chosen and the excess reduces debt, at most the
// total: total 1200 rejects 1300.
QString PosPaymentBlock::amountPaidError() const
{
    const int w = window();
    if (w < 0 || sale_->usesQuillmarkCard(w)) return {};
    const PosSaleWindow& win = sale_->window(w);
    if (win.amountPaidText.trimmed().isEmpty()) return {};
    const std::optional<double> value = number(win.amountPaidText);
    // With the excess going to the client's debt, more than the total is paid.
    const bool excessToDebt = win.client && win.reduceDebt;
    const bool bad = !value || *value < 0 || (!excessToDebt && *value > sale_->total(w) + 1e-9);
    return bad ? amountRangeText() : QString();
}

// The amount tendered may exceed the total, since the excess is change; only negative or
// unreadable text is flagged.
QString PosPaymentBlock::amountError() const
{
    const int w = window();
    if (w < 0) return {};
    const QString& text = sale_->window(w).amountText;
    if (text.trimmed().isEmpty()) return {};
    const std::optional<double> value = number(text);
    return !value || *value < 0 ? amountRangeText() : QString();
}

// Any one of the three errors disables all four buttons in refresh.
bool PosPaymentBlock::hasFieldError() const
{
    return !discountError().isEmpty() || !amountPaidError().isEmpty() || !amountError().isEmpty();
}

// Stores the kept amount tendered, then overwrites the amount paid text through amountPaidFor.
// Unreadable or negative input stops before that, leaving amount paid as it was. Total 1200, typed
// "1500": amount paid becomes "1200.0", or "1500.0" for a client whose excess reduces debt.
void PosPaymentBlock::amountEdited(const QString& text)
{
    const int w = window();
    if (w < 0) return;
    const QString kept = moneyPrefix(text);
    if (kept != text) amount_->setText(kept);
    sale_->setAmountText(w, kept);
    const std::optional<double> tendered = number(kept);
    if (!tendered || *tendered < 0) return;
    const PosSaleWindow& win = sale_->window(w);
    sale_->setAmountPaidText(w, amountPaidFor(*tendered, sale_->total(w), win.client && win.reduceDebt));
}

// Rebuilds the model from the client provider's search on each call, keeping at most the first 50
// results. Each row shows the name and, when present, the phone on a second line. The popup opens
// only while the customer field has focus.
void PosPaymentBlock::fillSuggestions(const QString& text)
{
    suggestions_->clear();
    // Without a client provider the suggestion list stays empty.
    if (!clients_) return;
    const QList<Client> found = clients_->searchClients(text);
    for (qsizetype k = 0; k < found.size() && k < 50; ++k) {
        const Client& client = found.at(k);
        auto* item = new QStandardItem(client.phone && !client.phone->isEmpty()
                                           ? client.name + QLatin1Char('\n') + *client.phone
                                           : client.name);
        item->setData(client.id, kClientIdRole);
        item->setData(client.name, kClientNameRole);
        suggestions_->appendRow(item);
    }
    if (suggestions_->rowCount() > 0 && customer_->hasFocus()) completer_->complete();
}

// A client missing from the loaded list is ignored. The window is copied by value before
// selectClient because selecting may change it, and its old discount is needed afterwards.
void PosPaymentBlock::chooseClient(qint64 clientId)
{
    const int w = window();
    if (w < 0 || !clients_) return;
    const std::optional<Client> client = clients_->clientInList(clientId);
    if (!client) return;
    const PosClient chosen = PosClient::fromClient(*client);
    const PosSaleWindow before = sale_->window(w);
    sale_->selectClient(w, chosen);
    // A client without a discount leaves the discount field as it was.
    if (chosen.discount > 0) {
        // The client's discount is stored with two decimals, 7.5 as "7.50"; the percentage flag is
        // left as selectClient set it.
        sale_->setDiscountText(w, QString::number(chosen.discount, 'f', 2));
    } else {
        sale_->setDiscountText(w, before.discountText);
        sale_->setPercentageDiscount(w, before.isPercentageDiscount);
    }
    // Puts the cursor after the completed name without selecting it.
    customer_->end(false);
}

// Modal dialog owned by this stack frame, holding a form for a new client; closing or saving the
// form accepts it, and both are destroyed when exec returns.
void PosPaymentBlock::openClientForm()
{
    QDialog dialog(this);
    dialog.setWindowTitle(tr3("Nouveau client", "New client", "عميل جديد"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new ClientFormScreen(std::nullopt, &dialog);
    layout->addWidget(form);
    connect(form, &ClientFormScreen::closed, &dialog, &QDialog::accept);
    connect(form, &ClientFormScreen::saved, &dialog, &QDialog::accept);
    dialog.resize(560, 640);
    dialog.exec();
}

// Only with a chosen client. Non-modal, and deleted when closed, so repeated opens leave no hidden
// dialogs behind.
void PosPaymentBlock::openClientDetails()
{
    const int w = window();
    if (w < 0 || !sale_->window(w).client) return;
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* details = new ClientDetailsScreen(sale_->window(w).client->id, dialog);
    layout->addWidget(details);
    connect(details, &ClientDetailsScreen::closed, dialog, &QDialog::close);
    dialog->resize(900, 640);
    dialog->show();
}

// The single place where widgets take values from the provider. It stores key_ and lastIndex_
// again, so after window() has fallen back to an index the block follows the window it now shows.
void PosPaymentBlock::refresh()
{
    const int w = window();
    if (!sale_ || w < 0) return;
    key_ = sale_->window(w).key;
    lastIndex_ = w;
    const PosSaleWindow& win = sale_->window(w);
    const ThemeData& theme = AppTheme::current();
    const QString currency = sale_->storeSettings().currency;
    const double T = sale_->total(w);

    setTextKeepingCaret(customer_, win.customerText);
    // A green border marks a chosen client; otherwise a plain border in the theme's colour.
    customer_->setStyleSheet(win.client ? QStringLiteral("QLineEdit#customer { border: 2px solid #2E7D32; border-radius: 6px; }")
                                        : QStringLiteral("QLineEdit#customer { border: 1px solid %1; border-radius: 6px; }")
                                              .arg(theme.dark ? QStringLiteral("#9E9E9E") : QStringLiteral("black")));
    if (auto* eye = qobject_cast<QAction*>(customer_->property("eyeAction").value<QObject*>())) eye->setVisible(bool(win.client));
    // The client provider's error, when non-empty, is shown under the customer field.
    const std::optional<QString> clientsError = clients_ ? clients_->error() : std::nullopt;
    customerError_->setText(clientsError.value_or(QString()));
    customerError_->setVisible(clientsError && !clientsError->isEmpty());

    setTextKeepingCaret(discount_, win.discountText);
    amountMode_->setText(currency);
    amountMode_->setChecked(!win.isPercentageDiscount);
    percentMode_->setChecked(win.isPercentageDiscount);
    const QString discountProblem = discountError();
    discountError_->setText(discountProblem);
    discountError_->setVisible(!discountProblem.isEmpty());

    // The freshest copy of the client: the loaded list's, else the window's.
    std::optional<PosClient> client = win.client;
    // Only debt and prepaid balance are taken from the loaded list; the rest stays the window's
    // copy.
    if (client && clients_)
        if (const std::optional<Client> fresh = clients_->clientInList(client->id)) {
            client->debt = fresh->debt;
            client->prepaidBalance = fresh->prepaidBalance;
        }
    clientBar_->setVisible(bool(client));
    if (client) {
        debt_->setText(tr3("Ancien crédit (dette)", "Previous debt", "الدين السابق") + QStringLiteral(": ")
                       + money(client->debt, currency));
        debt_->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;")
                                 .arg(client->debt > 1e-9 ? theme.error.name() : theme.onSurface.name()));
        cardBalance_->setText(tr3("Carte", "Card", "بطاقة") + QStringLiteral(": ") + money(client->prepaidBalance, currency));
        cardBalance_->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(theme.primary.name()));
    }
    // The cash and card selector is shown only under the store's systemNegative setting; its
    // checked states are still set.
    methodSelector_->setVisible(sale_->storeSettings().systemNegative);
    const bool cardMode = sale_->usesQuillmarkCard(w);
    cardMethod_->setChecked(win.clientPaymentMethod == QLatin1String("quillmark_card"));
    // Cash is checked exactly when card is not, so one of the two always shows as chosen.
    cashMethod_->setChecked(!cardMethod_->isChecked());

    amountPaid_->setVisible(!cardMode);
    cardField_->setVisible(cardMode);
    setTextKeepingCaret(amountPaid_, win.amountPaidText);
    // The card field shows the prepaid balance minus the total: balance 2000, total 1200 gives
    // "Card: 800.00". Without a client its text is left unchanged.
    if (cardMode && client)
        cardField_->setText(tr3("Carte", "Card", "بطاقة") + QStringLiteral(": ")
                            + QString::number(client->prepaidBalance - T, 'f', 2));
    cardField_->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(theme.primary.name()));
    const QString paidProblem = amountPaidError();
    amountPaidError_->setText(paidProblem);
    amountPaidError_->setVisible(!paidProblem.isEmpty());

    total_->setText(tr3("Total", "Total", "الإجمالي") + QStringLiteral(": ") + money(T, currency));
    setTextKeepingCaret(amount_, win.amountText);
    const QString amountProblem = amountError();
    amountError_->setText(amountProblem);
    amountError_->setVisible(!amountProblem.isEmpty());
    const std::optional<double> tendered = number(win.amountText);
    // Change is shown once the amount tendered reaches the total, with 1e-9 slack. Differences
    // under half a cent show as 0.00: total 1200, tendered 1500 shows 300.00 in green.
    const bool showChange = tendered && *tendered >= 0 && *tendered >= T - 1e-9;
    changeRow_->setVisible(showChange);
    if (showChange) {
        const double change = *tendered - T;
        changeValue_->setText(money(std::abs(change) < 0.005 ? 0.0 : change, currency));
        changeValue_->setStyleSheet(
            QStringLiteral("color: %1;").arg(change >= -1e-9 ? (theme.dark ? QStringLiteral("#66BB6A") : QStringLiteral("#2E7D32"))
                                                             : theme.error.name()));
    }
    // The choice between change and debt reduction appears only with a chosen client and an
    // overpayment.
    excess_->setVisible(win.client && sale_->hasOverpayment(w));
    keepChange_->setChecked(!win.reduceDebt);
    reduceDebt_->setChecked(win.reduceDebt);

    const bool hasLines = !win.cart.isEmpty();
    // A field error or a checkout already running disables every button.
    const bool blocked = hasFieldError() || sale_->isCheckoutRunning();
    const double P = tendered.value_or(0);
    checkout_->setEnabled(!blocked);
    print_->setEnabled(hasLines && !blocked);
    // Debt and Versement need the amount tendered below the total, with empty or unreadable text
    // counted as 0: total 1200 and an empty amount enable both once the cart has lines, Debt
    // needing a chosen client as well.
    debtCheckout_->setEnabled(hasLines && win.client && P < T && !blocked);
    versement_->setEnabled(hasLines && P < T && !blocked);
}
