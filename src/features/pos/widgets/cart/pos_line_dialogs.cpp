/*
 * Builds the modal dialogs a point-of-sale cart uses to edit one line: quantity or weight with
 * packaging level or variant, a single amount such as a total or a service unit price, the price
 * type with a custom price and discount, and a repair service's price, device info and notes. Each
 * dialog builds its widgets in its constructor and keeps the edited state in members. The caller
 * reads that state through getters once the dialog is accepted, and the getters fall back to the
 * line's own values when the text does not parse. The helpers in the anonymous namespace parse
 * numbers, place unit or currency labels beside fields, and lay out headings and scrolling bodies.
 * PosSuggestionField is a line edit with a completer popup, and the service dialog chains two of
 * them so that picking a brand reloads the model list.
 */
#include "features/pos/widgets/cart/pos_line_dialogs.h"

#include "core/l10n/app_localizations.h"
#include "features/pos/widgets/cart/pos_cart_line_delegate.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QCompleter>
#include <QEvent>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString cancelText()
{
    return tr3("Annuler", "Cancel", "إلغاء");
}

QString okText()
{
    return tr3("OK", "OK", "موافق");
}

// The label starts hidden and word-wrapped in the theme's error colour; callers set its text and
// show it only while a field holds bad input.
QLabel* errorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppTheme::current().error.name()));
    label->setWordWrap(true);
    label->hide();
    return label;
}

// A field with its unit or currency beside it, on the side the language
// reads it.
QWidget* withAffix(QLineEdit* field, const QString& affix, bool prefix, QWidget* parent)
{
    auto* host = new QWidget(parent);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* label = new QLabel(affix, host);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(adaptiveMutedText(parent).name()));
    // The affix goes before the field when prefix is true and after it otherwise; the row mirrors
    // in right-to-left layouts, so the reading side follows the language.
    if (prefix) row->addWidget(label);
    row->addWidget(field, 1);
    if (!prefix) row->addWidget(label);
    // An empty affix stays in the row but hidden, so the field takes the whole width.
    if (affix.isEmpty()) label->hide();
    return host;
}

void prepareDialog(QDialog* dialog, const QString& title)
{
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    // Child widgets inherit this direction, which mirrors every row and form for a right-to-left
    // locale.
    dialog->setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

// The bold title at the top of a dialog.
QLabel* dialogHeading(const QString& text, QWidget* dialog)
{
    auto* title = new QLabel(text, dialog);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    return title;
}

// The scrolling body of a longer dialog, under what `outer` already holds;
// returns the body's layout.
QVBoxLayout* scrollingBody(QDialog* dialog, QVBoxLayout* outer)
{
    auto* scroll = new QScrollArea(dialog);
    // A resizable widget lets the content stretch to the viewport width instead of keeping its
    // size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 6, 0);
    scroll->setWidget(content);
    // Stretch factor 1 gives the scroll area all spare height, so the heading above and the
    // buttons added later keep their natural size.
    outer->addWidget(scroll, 1);
    return layout;
}

}  // namespace

// Either pointer may be null and is then skipped. Both buttons grey out when disabled. Cancel
// loses autoDefault so Enter never presses it, and ok becomes the dialog's default button so Enter
// presses it.
void poscart::styleDialogButtons(QPushButton* cancel, QPushButton* ok)
{
    const QString style = QStringLiteral(
        "QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 7px 18px;"
        " font-weight: 600; } QPushButton:disabled { background: %2; }");
    if (cancel) {
        cancel->setStyleSheet(style.arg(AppTheme::current().error.name(), withOpacity(Qt::gray, 0.5).name(QColor::HexArgb)));
        cancel->setAutoDefault(false);
    }
    if (ok) {
        ok->setStyleSheet(style.arg(QStringLiteral("#2E7D32"), withOpacity(Qt::gray, 0.5).name(QColor::HexArgb)));
        ok->setDefault(true);
    }
}

// ------------------------------------------------------------------ quantity

PosQuantityDialog::PosQuantityDialog(const PosCartLine& line, const QString& currency, QWidget* parent)
    : QDialog(parent), line_(line), weighed_(line.weighed || line.product.isWeighted)
{
    // weighed_ is true when either the line or its product is weighted, and it picks the
    // weight-or-price layout below over the quantity-and-level one.
    prepareDialog(this, tr3("Mettre à jour la quantité", "Update Quantity", "تحديث الكمية"));
    setObjectName(QStringLiteral("quantityDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(dialogHeading(windowTitle(), this));
    // Service lines show the service name; product lines show the product name.
    auto* name = new QLabel(line.service ? line.service->name : line.product.name, this);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(adaptiveMutedText(parent).name()));
    name->setWordWrap(true);
    layout->addWidget(name);

    quantity_ = new QLineEdit(this);
    quantity_->setObjectName(QStringLiteral("quantity"));
    quantity_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    quantityError_ = errorLabel(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    if (weighed_) {
        // Weight or price, each filling the other at the line's unit price.
        quantity_->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,3}$")), quantity_));
        // The weight allows up to three decimals and the price up to two. The start weight is
        // printed with three decimals and trailing zeros stripped, e.g. 1.500 becomes 1.5 and
        // 2.000 becomes 2.
        quantity_->setText(QString::number(line.quantity, 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$"))));
        price_ = new QLineEdit(this);
        price_->setObjectName(QStringLiteral("price"));
        price_->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), price_));
        // The price starts as weight times unit price, e.g. 1.5 at 12.00 gives 18.00.
        price_->setText(QString::number(line.quantity * line.unitPrice, 'f', 2));
        priceError_ = errorLabel(this);
        form->addRow(tr3("Poids", "Weight", "الوزن"), withAffix(quantity_, line.unitName, false, this));
        form->addRow(QString(), quantityError_);
        auto* orLabel = new QLabel(tr3("ou", "or", "أو"), this);
        orLabel->setAlignment(Qt::AlignCenter);
        form->addRow(QString(), orLabel);
        form->addRow(tr3("Prix", "Price", "السعر"), withAffix(price_, currency, false, this));
        form->addRow(QString(), priceError_);
        // textEdited fires only on user typing, not on setText, so each slot can rewrite the other
        // field without triggering the opposite slot.
        connect(quantity_, &QLineEdit::textEdited, this, &PosQuantityDialog::weightEdited);
        connect(price_, &QLineEdit::textEdited, this, &PosQuantityDialog::priceEdited);
    } else {
        // Counted lines get a plain quantity field. A unit combo is added only when the product
        // has packaging levels or variants, and otherwise unit_ stays null.
        quantity_->setText(poscart::formatQty(line.quantity));
        form->addRow(tr3("Quantité", "Quantity", "الكمية"), withAffix(quantity_, line.unitName, false, this));
        const Product& product = line.product;
        if (!product.collisage.isEmpty() || !product.variants.isEmpty()) {
            unit_ = new QComboBox(this);
            unit_->setObjectName(QStringLiteral("unit"));
            // Every combo item stores {level, variantId}: the base unit is {0, 0}, packaging level
            // n is {n, 0}, and a variant is {0, id}.
            unit_->addItem(product.unitType + QStringLiteral(" — ") + poscart::formatMoney(product.sellingPrice, currency),
                           QVariantList{0, 0});
            for (int level = 1; level <= product.collisage.size(); ++level) {
                const QVariantMap& entry = product.collisage.at(level - 1);
                const QString unit = entry.value(QStringLiteral("unitType")).toString();
                // The piece count of one unit at this level is shown beside its name.
                const double pieces = product.convertToPieces(level, 1);
                // A level without a unitType is labelled by its number.
                unit_->addItem((unit.isEmpty() ? QStringLiteral("%1").arg(level) : unit) + QStringLiteral(" (")
                                   + poscart::formatQty(pieces) + QLatin1Char(' ') + product.unitType
                                   + QStringLiteral(") — ")
                                   + poscart::formatMoney(PosCartLine::levelPrice(product, level), currency),
                               QVariantList{level, 0});
            }
            for (const ProductVariant& variant : product.variants)
                unit_->addItem(variant.variantType + QStringLiteral(": ") + variant.variantValue + QStringLiteral(" — ")
                                   + poscart::formatMoney(variant.price, currency),
                               QVariantList{0, variant.id});
            // A line with a variant matches {0, variantId}, and a line without one matches {level,
            // 0}. When nothing matches, the combo stays on its first entry, the base unit.
            for (int k = 0; k < unit_->count(); ++k) {
                const QVariantList v = unit_->itemData(k).toList();
                if (v.at(0).toInt() == (line.variantId > 0 ? 0 : line.level) && v.at(1).toLongLong() == line.variantId)
                    unit_->setCurrentIndex(k);
            }
            form->addRow(tr3("Niveau de colisage", "Packaging level", "مستوى التعبئة"), unit_);
        }
    }
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(cancelText(), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    ok_ = new QPushButton(okText(), this);
    ok_->setObjectName(QStringLiteral("ok"));
    poscart::styleDialogButtons(cancel, ok_);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // Enter submits only while OK is enabled, so an invalid weight or price cannot be accepted
    // from the keyboard.
    connect(quantity_, &QLineEdit::returnPressed, this, [this] {
        if (ok_->isEnabled()) accept();
    });
    setMinimumWidth(340);
    // The whole value is selected so the first keystroke replaces it.
    quantity_->setFocus();
    quantity_->selectAll();
}

// The price is recomputed from the typed weight, e.g. 0.25 at a unit price of 40 gives 10.00. An
// empty field clears the price and disables OK without an error; non-empty text that is not
// positive shows the error. The price error is hidden because the price is now derived.
void PosQuantityDialog::weightEdited()
{
    const std::optional<double> weight = number(quantity_->text());
    const bool good = weight && *weight > 0;
    quantityError_->setText(tr3("Poids invalide. Entrez un nombre positif.", "Invalid weight. Enter a positive number.",
                                "وزن غير صالح. أدخل رقمًا موجبًا."));
    quantityError_->setVisible(!quantity_->text().isEmpty() && !good);
    priceError_->hide();
    price_->setText(good ? QString::number(*weight * line_.unitPrice, 'f', 2) : QString());
    ok_->setEnabled(good);
}

// This is the inverse of weightEdited, e.g. 10.00 at a unit price of 40 gives a weight of 0.250. A
// unit price of zero cannot be divided by, so the weight is cleared, OK is disabled and any
// non-empty price shows the error.
void PosQuantityDialog::priceEdited()
{
    const std::optional<double> price = number(price_->text());
    const bool good = price && *price > 0 && line_.unitPrice > 0;
    priceError_->setText(tr3("Prix invalide. Entrez un nombre positif.", "Invalid price. Enter a positive number.",
                             "سعر غير صالح. أدخل رقمًا موجبا."));
    priceError_->setVisible(!price_->text().isEmpty() && !good);
    quantityError_->hide();
    quantity_->setText(good ? QString::number(*price / line_.unitPrice, 'f', 3) : QString());
    ok_->setEnabled(good);
}

// Text that does not parse returns the line's original quantity.
double PosQuantityDialog::quantity() const
{
    const std::optional<double> typed = number(quantity_->text());
    return typed ? *typed : line_.quantity;
}

// Without a combo (weighed lines, or products with no levels or variants) the line's level is
// kept. value(0) yields 0 if the item data were short.
int PosQuantityDialog::level() const
{
    return unit_ ? unit_->currentData().toList().value(0).toInt() : line_.level;
}

// Without a combo the line's variant id is kept.
qint64 PosQuantityDialog::variantId() const
{
    return unit_ ? unit_->currentData().toList().value(1).toLongLong() : line_.variantId;
}

// ------------------------------------------------------------------ total

PosAmountDialog::PosAmountDialog(const QString& title, const QString& objectName, const QString& label,
                                 const QString& fieldName, double amount, const QString& currency, QWidget* parent)
    : QDialog(parent), initial_(amount)
{
    // initial_ keeps the starting amount as the fallback for amount().
    prepareDialog(this, title);
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogHeading(windowTitle(), this));
    field_ = new QLineEdit(QString::number(amount, 'f', 2), this);
    field_->setObjectName(fieldName);
    field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* form = new QFormLayout;
    // The currency stands before the field.
    form->addRow(label, withAffix(field_, currency, true, this));
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(cancelText(), this);
    ok_ = new QPushButton(okText(), this);
    ok_->setObjectName(QStringLiteral("ok"));
    poscart::styleDialogButtons(cancel, ok_);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // Enter accepts without checking the text; amount() then falls back when the text does not
    // parse.
    connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
    setMinimumWidth(320);
    field_->setFocus();
    field_->selectAll();
}

double PosAmountDialog::amount() const
{
    // Accepting unparsable text therefore returns the original amount unchanged.
    return number(field_->text()).value_or(initial_);
}

PosTotalDialog::PosTotalDialog(double total, const QString& currency, QWidget* parent)
    : PosAmountDialog(tr3("Total", "Total", "الإجمالي"), QStringLiteral("totalDialog"), tr3("Total", "Total", "الإجمالي"),
                      QStringLiteral("total"), std::round(total * 100.0) / 100.0, currency, parent)
{
}

// ------------------------------------------------------------------ price

QList<PosPriceDialog::Option> PosPriceDialog::options(const PosCartLine& line)
{
    // The base is the variant's price when the line has a variant and the product's selling price
    // otherwise. The three wholesale tiers use their own price only when it is positive, else the
    // base. TTC uses the stored ttc price when positive, else base plus tax, e.g. base 100 at
    // taxRate 20 gives 120. The five options always come in this fixed order.
    const Product& p = line.product;
    const ProductVariant* variant = line.variant();
    const double base = variant ? variant->price : p.sellingPrice;
    const auto or_ = [base](double value) { return value > 0 ? value : base; };
    return {{QStringLiteral("selling"), poscart::priceTypeLabel(QStringLiteral("selling")), base},
            {QStringLiteral("wholesale"), poscart::priceTypeLabel(QStringLiteral("wholesale")), or_(p.wholesalePrice)},
            {QStringLiteral("semi_wholesale"), poscart::priceTypeLabel(QStringLiteral("semi_wholesale")),
             or_(p.semiWholesalePrice)},
            {QStringLiteral("super_wholesale"), poscart::priceTypeLabel(QStringLiteral("super_wholesale")),
             or_(p.superWholesalePrice)},
            {QStringLiteral("ttc"), poscart::priceTypeLabel(QStringLiteral("ttc")),
             p.ttcPrice > 0 ? p.ttcPrice : base * (1 + p.taxRate / 100.0)}};
}

PosPriceDialog::PosPriceDialog(const PosCartLine& line, const QString& currency, bool isPurchase, QWidget* parent)
    : QDialog(parent)
{
    prepareDialog(this, tr3("Mettre à jour le prix", "Update Price", "تحديث السعر"));
    setObjectName(QStringLiteral("priceDialog"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(dialogHeading(QStringLiteral("⇅  ") + windowTitle(), this));
    QVBoxLayout* layout = scrollingBody(this, outer);
    // The options and fields are parented to the scroll body widget, not the dialog.
    QWidget* content = layout->parentWidget();

    group_ = new QButtonGroup(this);
    group_->setExclusive(false);  // a custom price leaves none marked
    for (const Option& option : options(line)) {
        auto* button = new QRadioButton(option.label + QLatin1Char('\n') + poscart::formatMoney(option.listed, currency),
                                        content);
        button->setProperty("priceType", option.type);
        // Only the option matching the line's priceType starts checked, so a custom or unknown
        // type leaves every option unchecked.
        button->setChecked(line.priceType == option.type);
        group_->addButton(button);
        optionButtons_ << button;
        layout->addWidget(button);
        // Because the group is not exclusive, the handler unchecks the other options itself.
        // Picking a listed option drops any custom price and emits priceTypeChosen immediately,
        // while the dialog is still open.
        connect(button, &QRadioButton::clicked, this, [this, button, type = option.type] {
            for (QRadioButton* other : optionButtons_) other->setChecked(other == button);
            custom_.reset();
            emit priceTypeChosen(type);
        });
    }
    Q_UNUSED(isPurchase);
    auto* rule = new QFrame(content);
    rule->setFrameShape(QFrame::HLine);
    layout->addWidget(rule);
    layout->addWidget(new QLabel(tr3("Prix personnalisé", "Custom Price", "سعر مخصص"), content));
    // The custom field starts from the line's price-rule price.
    customField_ = new QLineEdit(QString::number(line.priceRulePrice(isPurchase), 'f', 2), content);
    customField_->setObjectName(QStringLiteral("customPrice"));
    layout->addWidget(withAffix(customField_, currency, true, content));
    // A positive parsed value becomes custom_ and unchecks every listed option, so details() will
    // report a custom price.
    connect(customField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::optional<double> value = number(text);
        if (!value || *value <= 0) return;  // the last good price stays
        custom_ = *value;
        for (QRadioButton* button : optionButtons_) button->setChecked(false);
    });

    auto* rule2 = new QFrame(content);
    rule2->setFrameShape(QFrame::HLine);
    layout->addWidget(rule2);
    discount_ = new QCheckBox(tr3("Appliquer une remise", "Apply Discount", "تطبيق الخصم"), content);
    discount_->setObjectName(QStringLiteral("applyDiscount"));
    // The discount box is shown or hidden by showDiscountMode according to this checkbox.
    discount_->setChecked(line.isDiscountApplied);
    layout->addWidget(discount_);
    discountBox_ = new QWidget(content);
    auto* discountLayout = new QVBoxLayout(discountBox_);
    discountLayout->setContentsMargins(0, 0, 0, 0);
    auto* modes = new QHBoxLayout;
    // Both mode buttons share discountBox_ as parent, so Qt's auto-exclusivity keeps exactly one
    // of them checked.
    percentageChoice_ = new QRadioButton(tr3("Pourcentage", "Percentage", "نسبة مئوية"), discountBox_);
    amountChoice_ = new QRadioButton(tr3("Montant", "Amount", "المبلغ"), discountBox_);
    modes->addWidget(percentageChoice_);
    modes->addWidget(amountChoice_);
    modes->addStretch(1);
    discountLayout->addLayout(modes);
    // percentage_ and amount_ hold the discount while editing. The mode starts on percentage when
    // the line has a positive percentage, and on amount otherwise.
    percentage_ = line.customDiscountPercentage;
    amount_ = line.customDiscountAmount;
    percentageField_ = new QLineEdit(QString::number(percentage_, 'f', 2), discountBox_);
    percentageField_->setObjectName(QStringLiteral("discountPercentage"));
    percentageField_->setPlaceholderText(tr3("Pourcentage de remise", "Discount Percentage", "نسبة الخصم"));
    amountField_ = new QLineEdit(QString::number(amount_, 'f', 2), discountBox_);
    amountField_->setObjectName(QStringLiteral("discountAmount"));
    amountField_->setPlaceholderText(tr3("Montant de la remise", "Discount Amount", "مبلغ الخصم"));
    discountLayout->addWidget(withAffix(percentageField_, QStringLiteral("%"), false, discountBox_));
    discountLayout->addWidget(withAffix(amountField_, currency, true, discountBox_));
    layout->addWidget(discountBox_);
    layout->addStretch(1);
    (line.customDiscountPercentage > 0 ? percentageChoice_ : amountChoice_)->setChecked(true);

    // Unchecking the box zeroes both values and both fields, and checking it again does not
    // restore them.
    connect(discount_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) {
            percentage_ = 0;
            amount_ = 0;
            percentageField_->setText(QStringLiteral("0"));
            amountField_->setText(QStringLiteral("0"));
        }
        showDiscountMode();
    });
    // Switching mode zeroes the other value so that details() never carries both kinds of
    // discount.
    connect(percentageChoice_, &QRadioButton::clicked, this, [this] {
        amount_ = 0;
        amountField_->setText(QStringLiteral("0"));
        showDiscountMode();
    });
    connect(amountChoice_, &QRadioButton::clicked, this, [this] {
        percentage_ = 0;
        percentageField_->setText(QStringLiteral("0"));
        showDiscountMode();
    });
    connect(percentageField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The percentage is clamped to 0–100 and unparsable text counts as 0, e.g. "150" stores
        // 100 while the field still shows 150.
        percentage_ = std::clamp(number(text).value_or(0), 0.0, 100.0);
        amount_ = 0;
    });
    connect(amountField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The amount is taken as typed, with no upper bound; unparsable text counts as 0.
        amount_ = number(text).value_or(0);
        percentage_ = 0;
    });
    showDiscountMode();

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(cancelText(), this);
    save_ = new QPushButton(tr3("Enregistrer", "Save", "حفظ"), this);
    save_->setObjectName(QStringLiteral("save"));
    poscart::styleDialogButtons(cancel, save_);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    outer->addLayout(buttons);
    // Clearing custom_ first means details() read after a cancel carries no custom price.
    connect(cancel, &QPushButton::clicked, this, [this] {
        custom_.reset();
        reject();
    });
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumSize(380, 520);
}

void PosPriceDialog::showDiscountMode()
{
    // The discount box is hidden entirely while the discount checkbox is off.
    discountBox_->setVisible(discount_->isChecked());
    const bool percentage = percentageChoice_->isChecked();
    // Each field sits inside the host widget from withAffix, so hiding its parent hides the field
    // and its affix together.
    percentageField_->parentWidget()->setVisible(percentage);
    amountField_->parentWidget()->setVisible(!percentage);
}

bool PosPriceDialog::discountApplied() const
{
    return discount_->isChecked();
}

// This starts from the line's current price details and sets priceType to custom only when a
// custom price was typed. A listed option chosen here is not written; it reaches the caller only
// through priceTypeChosen.
QVariantMap PosPriceDialog::details(const PosCartLine& current) const
{
    QVariantMap values = current.priceDetails();
    if (custom_) {
        values.insert(QStringLiteral("priceType"), QStringLiteral("custom"));
        values.insert(QStringLiteral("customPrice"), *custom_);
    }
    values.insert(QStringLiteral("isDiscountApplied"), discountApplied());
    // The discount values are written whether or not the box is checked. In percentage mode the
    // amount is 0, and in amount mode the percentage is 0.
    values.insert(QStringLiteral("customDiscountPercentage"), percentageChoice_->isChecked() ? percentage_ : 0.0);
    values.insert(QStringLiteral("customDiscountAmount"), percentageChoice_->isChecked() ? 0.0 : amount_);
    return values;
}

// ------------------------------------------------------------------ service price

PosServicePriceDialog::PosServicePriceDialog(double unitPrice, const QString& currency, QWidget* parent)
    : PosAmountDialog(tr3("Prix unitaire", "Unit Price", "سعر الوحدة"), QStringLiteral("servicePriceDialog"),
                      tr3("Prix", "Price", "السعر"), QStringLiteral("price"), unitPrice, currency, parent)
{
}

// ------------------------------------------------------------------ suggestion field

namespace {

QString noModelsText()
{
    return QStringLiteral("No models found");
}

}  // namespace

QStringList PosSuggestionField::filter(const QStringList& options, const QString& text)
{
    // Matching is case-insensitive on the trimmed text. Empty text returns every option in its
    // given order.
    const QString needle = text.trimmed().toLower();
    if (needle.isEmpty()) return options;
    QStringList starting, containing;
    for (const QString& option : options) {
        const QString lower = option.toLower();
        if (lower.startsWith(needle)) starting << option;
        else if (lower.contains(needle)) containing << option;
    }
    // Prefix matches come before substring matches, and each group is sorted case-insensitively
    // with ties kept in input order. E.g. "bl" over {"Blue", "Ablaze", "blunt"} gives Blue, blunt,
    // Ablaze.
    const auto byLower = [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); };
    std::stable_sort(starting.begin(), starting.end(), byLower);
    std::stable_sort(containing.begin(), containing.end(), byLower);
    return starting + containing;
}

PosSuggestionField::PosSuggestionField(const QString& hint, QWidget* parent) : QWidget(parent), hint_(hint)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(this);
    // A search icon leads the field, and a clear action trails it that is visible only while a
    // value is chosen.
    edit_->addAction(ui::icon(ui::Icon::search, adaptiveMutedText(parent), 16), QLineEdit::LeadingPosition);
    clearAction_ = edit_->addAction(ui::icon(ui::Icon::close, adaptiveMutedText(parent), 16),
                                    QLineEdit::TrailingPosition);
    clearAction_->setToolTip(tr3("Effacer", "Clear", "مسح"));
    layout->addWidget(edit_);
    model_ = new QStandardItemModel(this);
    completer_ = new QCompleter(model_, this);
    // The popup shows every model row as it is, because the model is refilled from the suggestion
    // list on each edit rather than filtered by the completer.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(10);  // about 300 pixels of rows
    completer_->setWidget(edit_);
    // The "empty" row is not selectable, so activating it does nothing.
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
        if (!(index.flags() & Qt::ItemIsSelectable)) return;
        pick(index.data().toString());
    });
    // Each keystroke rebuilds the rows. The popup opens when any row exists, including the
    // unselectable empty row, and is hidden otherwise.
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        refreshSuggestions();
        if (model_->rowCount() > 0) completer_->complete();
        else if (completer_->popup()) completer_->popup()->hide();
    });
    connect(clearAction_, &QAction::triggered, this, &PosSuggestionField::clear);
    // The event filter opens the popup on click or focus and restores the chosen text on focus
    // loss.
    edit_->installEventFilter(this);
    showState();
}

void PosSuggestionField::setOptions(const QStringList& options)
{
    // The rows are rebuilt, but the popup is not opened.
    options_ = options;
    refreshSuggestions();
}

void PosSuggestionField::setChosen(const QString& value)
{
    // Nothing is emitted here, so setting a value from code does not reach picked or cleared
    // listeners.
    chosen_ = value;
    edit_->setText(value);
    showState();
}

void PosSuggestionField::setHint(const QString& hint)
{
    hint_ = hint;
    showState();
}

QString PosSuggestionField::text() const
{
    return edit_->text();
}

void PosSuggestionField::pick(const QString& value)
{
    // The value is stored and the popup hidden before emitting, so listeners already see the new
    // choice.
    setChosen(value);
    if (completer_->popup()) completer_->popup()->hide();
    emit picked(value);
}

void PosSuggestionField::clear()
{
    // cleared is emitted only after the choice, text, clear action and rows have been reset.
    chosen_.clear();
    edit_->clear();
    showState();
    refreshSuggestions();
    emit cleared();
}

void PosSuggestionField::refreshSuggestions()
{
    // The model is emptied first so rows never pile up across refreshes. When the list is empty
    // and emptyText_ is set, a single muted row is added that is enabled but not selectable.
    model_->clear();
    const QStringList shown = suggestions();
    for (const QString& option : shown) model_->appendRow(new QStandardItem(option));
    if (shown.isEmpty() && !emptyText_.isEmpty()) {
        auto* empty = new QStandardItem(emptyText_);
        empty->setFlags(Qt::ItemIsEnabled);
        empty->setForeground(adaptiveMutedText(this));
        model_->appendRow(empty);
    }
}

void PosSuggestionField::showState()
{
    // While nothing is typed, the field shows the name in force.
    edit_->setPlaceholderText(chosen_.isEmpty() ? hint_ : chosen_);
    // The clear action appears only once a value has been chosen.
    clearAction_->setVisible(!chosen_.isEmpty());
}

bool PosSuggestionField::eventFilter(QObject* watched, QEvent* event)
{
    // Only the inner edit is handled, and only while this widget is enabled, so a disabled model
    // field never opens a popup.
    if (watched == edit_ && isEnabled()) {
        // A click always opens the suggestions, but focus opens them only on an empty field, so
        // tabbing into typed text leaves it alone.
        if (event->type() == QEvent::MouseButtonPress || (event->type() == QEvent::FocusIn && edit_->text().isEmpty())) {
            refreshSuggestions();
            if (model_->rowCount() > 0) completer_->complete();
        } else if (event->type() == QEvent::FocusOut && !(completer_->popup() && completer_->popup()->isVisible())) {
            // Text typed and not picked does not count: show the choice again.
            if (edit_->text() != chosen_) edit_->setText(chosen_);
        }
    }
    // Events are always passed on and never consumed here.
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ service edit

PosServiceEditDialog::PosServiceEditDialog(const PosCartLine& line, const PhoneCatalogue& catalogue,
                                           const QString& currency, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue)
{
    // A line without a service gets an empty name and a base price of 0.
    const QString serviceName = line.service ? line.service->name : QString();
    basePrice_ = line.service ? line.service->basePrice() : 0;
    prepareDialog(this, tr3("Modifier ", "Edit ", "تعديل ") + serviceName);
    setObjectName(QStringLiteral("serviceEditDialog"));
    // fields_ keeps every parsed device field so that deviceInfo() can write back the keys this
    // dialog does not edit.
    fields_ = PosCartLine::parseDeviceInfo(line.deviceInfo);
    // Returns the value of the first field with the key, or an empty string when the key is
    // absent.
    const auto field = [this](const QString& key) {
        for (const PosCartLine::DeviceField& f : fields_)
            if (f.first == key) return f.second;
        return QString();
    };
    brand_ = field(QStringLiteral("brand"));
    model_ = field(QStringLiteral("model"));

    auto* outer = new QVBoxLayout(this);
    QLabel* title = dialogHeading(windowTitle(), this);
    title->setWordWrap(true);
    outer->addWidget(title);
    QVBoxLayout* layout = scrollingBody(this, outer);
    QWidget* content = layout->parentWidget();
    layout->setSpacing(6);

    // rtl sets the alignment of every label made by the helper below.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const auto label = [&](const QString& text, bool heading = false) {
        auto* l = new QLabel(text, content);
        // The fixed English labels stand on the reading side too.
        l->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
        l->setStyleSheet(heading ? QStringLiteral("font-weight: 700; font-size: 14px; margin-top: 6px;")
                                 : QStringLiteral("font-weight: 600;"));
        layout->addWidget(l);
        return l;
    };

    label(tr3("Prix", "Price", "السعر"));
    price_ = new QLineEdit(QString::number(line.unitPrice, 'f', 2), content);
    price_->setObjectName(QStringLiteral("price"));
    price_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(withAffix(price_, currency, true, content));

    label(tr3("Info appareil", "Device Info", "معلومات الجهاز"), true);
    label(QStringLiteral("Brand"));
    brandField_ = new PosSuggestionField(QStringLiteral("Search or select brand..."), content);
    brandField_->setObjectName(QStringLiteral("brand"));
    brandField_->setOptions(catalogue_.brands);
    brandField_->setChosen(brand_);
    layout->addWidget(brandField_);
    label(QStringLiteral("Model"));
    modelField_ = new PosSuggestionField(QStringLiteral("Search or select model..."), content);
    modelField_->setObjectName(QStringLiteral("model"));
    modelField_->setEmptyText(noModelsText());
    // Models are loaded only when a brand is already known.
    modelField_->setOptions(brand_.isEmpty() ? QStringList() : catalogue_.modelsOf(brand_));
    modelField_->setChosen(model_);
    layout->addWidget(modelField_);

    label(tr3("Nom de l'appareil", "Device Name", "اسم الجهاز"));
    deviceName_ = new QLineEdit(field(QStringLiteral("device_name")), content);
    deviceName_->setObjectName(QStringLiteral("deviceName"));
    layout->addWidget(deviceName_);

    // Each note box is fixed at three text lines plus 16 pixels, and Tab moves focus instead of
    // inserting a tab.
    const auto threeLines = [content](QPlainTextEdit* edit) {
        const QFontMetrics m(edit->font());
        edit->setFixedHeight(m.lineSpacing() * 3 + 16);
        edit->setTabChangesFocus(true);
        Q_UNUSED(content);
    };
    label(tr3("Description du problème", "Problem description", "وصف المشكلة"));
    problem_ = new QPlainTextEdit(field(QStringLiteral("problem")), content);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setPlaceholderText(tr3("Décrivez le problème", "Describe the issue", "وصف المشكلة"));
    threeLines(problem_);
    layout->addWidget(problem_);
    label(tr3("Notes", "Notes", "ملاحظات"));
    notes_ = new QPlainTextEdit(line.notes, content);
    notes_->setObjectName(QStringLiteral("notes"));
    threeLines(notes_);
    layout->addWidget(notes_);
    layout->addStretch(1);

    // setChosen emits nothing, so the starting brand and model set above do not reach these slots.
    connect(brandField_, &PosSuggestionField::picked, this, &PosServiceEditDialog::pickBrand);
    connect(brandField_, &PosSuggestionField::cleared, this, &PosServiceEditDialog::clearBrand);
    connect(modelField_, &PosSuggestionField::picked, this, &PosServiceEditDialog::pickModel);
    connect(modelField_, &PosSuggestionField::cleared, this, &PosServiceEditDialog::clearModel);
    // With no brand, the model field starts disabled and its hint asks for a brand first.
    showModelState();

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(cancelText(), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    save_ = new QPushButton(tr3("Enregistrer", "Save", "حفظ"), this);
    save_->setObjectName(QStringLiteral("save"));
    poscart::styleDialogButtons(cancel_, save_);
    save_->setDefault(false);  // Enter in a field does not save the dialog
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    outer->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumSize(420, 560);
}

// A new brand drops the model, reloads the model list, empties the model field, enables it, and
// rewrites the device name to the brand alone.
void PosServiceEditDialog::pickBrand(const QString& brand)
{
    brand_ = brand;
    model_.clear();
    modelField_->setOptions(catalogue_.modelsOf(brand));
    modelField_->setChosen(QString());
    showModelState();
    updateDeviceName();
}

// Clearing the brand empties the model list and disables the field. updateDeviceName returns
// early, so the device name keeps its last text.
void PosServiceEditDialog::clearBrand()
{
    brand_.clear();
    model_.clear();
    modelField_->setOptions({});
    modelField_->setChosen(QString());
    showModelState();
    updateDeviceName();
}

// Only the model changes; the device name is rebuilt from the current brand and the new model.
void PosServiceEditDialog::pickModel(const QString& model)
{
    model_ = model;
    updateDeviceName();
}

void PosServiceEditDialog::clearModel()
{
    model_.clear();
    updateDeviceName();
}

void PosServiceEditDialog::updateDeviceName()
{
    // The device name is rewritten only while a brand is set, e.g. brand "Acme" with model "X2"
    // gives "Acme X2", and brand alone gives "Acme". A hand-edited name is overwritten by the next
    // brand or model pick.
    if (brand_.isEmpty()) return;
    deviceName_->setText(model_.isEmpty() ? brand_ : brand_ + QLatin1Char(' ') + model_);
}

void PosServiceEditDialog::showModelState()
{
    modelField_->setEnabled(!brand_.isEmpty());
    modelField_->setHint(brand_.isEmpty() ? QStringLiteral("Select brand first")
                                          : QStringLiteral("Search or select model..."));
}

QString PosServiceEditDialog::deviceName() const
{
    return deviceName_->text();
}

double PosServiceEditDialog::unitPrice() const
{
    // Unparsable text falls back to the service's base price, not to the line's current unit
    // price.
    return number(price_->text()).value_or(basePrice_);
}

QString PosServiceEditDialog::deviceInfo() const
{
    // The parsed fields are copied, so calling this does not change the dialog's state.
    QList<PosCartLine::DeviceField> fields = fields_;
    // An existing key keeps its position and takes the new value, and a missing key is appended at
    // the end.
    const auto set = [&fields](const QString& key, const QString& value) {
        for (PosCartLine::DeviceField& f : fields)
            if (f.first == key) {
                f.second = value;
                return;
            }
        fields.append({key, value});
    };
    set(QStringLiteral("brand"), brand_);
    set(QStringLiteral("model"), model_);
    set(QStringLiteral("device_name"), deviceName_->text());
    set(QStringLiteral("problem"), problem_->toPlainText());
    // Every field whose value is blank after trimming is dropped, including kept keys this dialog
    // does not edit.
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [](const PosCartLine::DeviceField& f) { return f.second.trimmed().isEmpty(); }),
                 fields.end());
    return PosCartLine::encodeDeviceInfo(fields);
}

QString PosServiceEditDialog::notes() const
{
    // The notes are returned separately and are not stored in the device info.
    return notes_->toPlainText();
}
