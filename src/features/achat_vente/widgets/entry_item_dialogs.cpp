/*
 * Builds the three modal dialogs an invoice line goes through: EntryItemDialog for quantity, unit
 * price and variant or packaging level, WeighedProductDialog for a weighed product entered by
 * weight or by price, and PurchaseCostDialog showing an average cost and asking for the selling
 * price to keep. Each dialog keeps its values only as field text and parses them when asked
 * (result(), weight(), price(), sellingPrice()) through number(), falling back to a default when
 * the text is not a finite number. The helpers supply the three-language labels, two-decimal
 * formatting and the Cancel/Confirm box whose buttons carry fixed object names.
 */
#include "features/achat_vente/widgets/entry_item_dialogs.h"

#include "core/l10n/app_localizations.h"
#include "features/achat_vente/models/entry_cart.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Picks, through AppLocalizations, the one of the three UTF-8 texts that matches the current
// language.
QString tr3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// Always a point and two decimals, whatever the locale: 3.5 gives "3.50".
QString money(double v)
{
    return QString::number(v, 'f', 2);
}

// Surrounding spaces are ignored, so " 2.5 " gives 2.5. Empty or non-numeric text and infinite or
// NaN values give none, which callers replace with their own default.
std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The box is parented to the dialog but not placed; the caller adds it to a layout. Confirm is the
// default button, so Enter accepts. The "dialogConfirm" name is how WeighedProductDialog finds its
// Confirm button afterwards.
QDialogButtonBox* buttons(QDialog* dialog)
{
    auto* box = new QDialogButtonBox(dialog);
    auto* cancel = box->addButton(tr3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* confirm = box->addButton(tr3("Confirmer", "Confirm", "تأكيد"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    confirm->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

}  // namespace

// The product is kept in product_ because the combo-box lambdas read its variants and collisage
// after the constructor returns. basePrice_ is reused for level prices and as the fallback in
// result().
EntryItemDialog::EntryItemDialog(const Product& product, double basePrice, int level, qint64 variantId,
                                 const QString& currency, QWidget* parent)
    : QDialog(parent), product_(product), basePrice_(basePrice)
{
    setObjectName(QStringLiteral("entryItemDialog"));
    setWindowTitle(tr3("Ajouter un produit", "Add Product", "إضافة منتج"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(product.name, this);
    name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    layout->addWidget(name);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    // Starts at 1. The validator bounds typed input to 0–1e9 with three decimals.
    quantity_ = new QLineEdit(QStringLiteral("1"), this);
    quantity_->setObjectName(QStringLiteral("itemQuantity"));
    quantity_->setValidator(new QDoubleValidator(0, 1e9, 3, quantity_));
    // Prefilled with the price proposed for this product, level and variant. It stays until the
    // user picks another variant or level.
    price_ = new QLineEdit(money(entrycheckout::proposedPrice(product, basePrice, level, variantId)), this);
    price_->setObjectName(QStringLiteral("itemUnitPrice"));
    price_->setValidator(new QDoubleValidator(0, 1e12, 2, price_));

    // A product with variants is always entered as one of them: the first
    // unless the row chosen named another.
    if (!product.variants.isEmpty()) {
        variants_ = new QComboBox(this);
        variants_->setObjectName(QStringLiteral("itemVariant"));
        for (const ProductVariant& v : product.variants)
            variants_->addItem(v.variantType + QStringLiteral(": ") + v.variantValue, v.id);
        // If the given variantId matches no variant (for example 0), the first variant is selected
        // and its own price replaces the proposed one. A matching id keeps the proposed price.
        const int at = variants_->findData(variantId);
        variants_->setCurrentIndex(at >= 0 ? at : 0);
        if (at < 0) price_->setText(money(product.variants.first().price));
        // Choosing another variant overwrites the price field with that variant's price,
        // discarding anything typed. The bounds check skips the -1 index of an emptied box.
        connect(variants_, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0 && index < product_.variants.size()) price_->setText(money(product_.variants.at(index).price));
        });
        form->addRow(QStringLiteral("Variant"), variants_);
    } else if (!product.collisage.isEmpty()) {
        // Entry 0 is the base unit (data 0). Each collisage map then adds an entry whose data is
        // its "level" value.
        levels_ = new QComboBox(this);
        levels_->setObjectName(QStringLiteral("itemLevel"));
        levels_->addItem(QStringLiteral("(") + product.unitType + QStringLiteral(")"), 0);
        for (const QVariantMap& l : product.collisage)
            levels_->addItem(l.value(QStringLiteral("groupName")).toString() + QStringLiteral(" (")
                                 + l.value(QStringLiteral("unitType")).toString() + QStringLiteral(")"),
                             l.value(QStringLiteral("level")).toInt());
        // An unknown level falls back to the base-unit entry.
        const int at = levels_->findData(level);
        levels_->setCurrentIndex(at >= 0 ? at : 0);
        // The price becomes basePrice_ times the "quantityPerGroup" of the collisage entry at
        // position level−1, so level n must be stored at index n−1. Example: base 50 and level 2
        // with 12 per group gives "600.00". Level 0, or a level past the list, gives basePrice_
        // itself.
        connect(levels_, &QComboBox::currentIndexChanged, this, [this](int) {
            const int chosen = levels_->currentData().toInt();
            const double factor = chosen > 0 && chosen <= product_.collisage.size()
                ? product_.collisage.at(chosen - 1).value(QStringLiteral("quantityPerGroup")).toDouble()
                : 1;
            price_->setText(money(basePrice_ * (chosen > 0 ? factor : 1)));
        });
        form->addRow(tr3("Type d'unité de base (ex. : pièce, bouteille)", "Base unit type (e.g., piece, bottle)",
                         "نوع الوحدة الأساسية (مثال: قطعة، زجاجة)"),
                     levels_);
    }
    form->addRow(tr3("Quantité", "Quantity", "الكمية"), quantity_);
    auto* priceRow = new QHBoxLayout;
    priceRow->addWidget(new QLabel(currency, this));
    priceRow->addWidget(price_, 1);
    form->addRow(tr3("Prix unitaire", "Unit Price", "سعر الوحدة"), priceRow);
    layout->addWidget(buttons(this));
    // Focus and full selection on quantity, so the first keystroke replaces the "1".
    quantity_->setFocus();
    quantity_->selectAll();
}

// Reads the widgets at call time. Unreadable quantity becomes 1 and unreadable price becomes
// basePrice_. Level is 0 without a level box, and variantId is clamped to at least 0.
EntryItemDialog::Result EntryItemDialog::result() const
{
    Result r;
    r.quantity = number(quantity_->text()).value_or(1);
    r.unitPrice = number(price_->text()).value_or(basePrice_);
    r.level = levels_ ? levels_->currentData().toInt() : 0;
    r.variantId = variants_ ? std::max<qint64>(0, variants_->currentData().toLongLong()) : 0;
    return r;
}

// unit_ is the VAT-included price of one unit of weight. Example: base 800 with factor 1.19 gives
// 952.
WeighedProductDialog::WeighedProductDialog(const Product& product, qint64 variantId, double basePrice,
                                           double vatFactor, const QString& currency, QWidget* parent)
    : QDialog(parent), unit_(basePrice * vatFactor)
{
    setObjectName(QStringLiteral("weighedProductDialog"));
    QString name = product.name;
    // The title names the variant only when variantId matches one of the product's variants.
    if (variantId > 0)
        for (const ProductVariant& v : product.variants)
            if (v.id == variantId) name += QStringLiteral(" - ") + v.variantValue;
    setWindowTitle(tr3("Entrez le poids ou le prix pour ", "Enter Weight or Price for ", "أدخل الوزن أو السعر لـ ")
                   + name);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    weight_ = new QLineEdit(this);
    weight_->setObjectName(QStringLiteral("weighedWeight"));
    weight_->setPlaceholderText(tr3("Poids", "Weight", "الوزن") + QStringLiteral(" (") + product.unitType
                                + QStringLiteral(")"));
    // Accepts digits with at most one point: up to three decimals for weight and two for price.
    // Empty text is allowed, so a field can be cleared.
    weight_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,3}$")), weight_));
    price_ = new QLineEdit(this);
    price_->setObjectName(QStringLiteral("weighedPrice"));
    price_->setPlaceholderText(tr3("Prix", "Price", "السعر") + QStringLiteral(" (") + currency + QStringLiteral(")"));
    price_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), price_));
    row->addWidget(weight_);
    row->addWidget(new QLabel(tr3("ou", "or", "أو"), this));
    row->addWidget(price_);
    layout->addLayout(row);
    QDialogButtonBox* box = buttons(this);
    // May stay null if no child has that name; refresh() checks for it.
    confirm_ = box->findChild<QPushButton*>(QStringLiteral("dialogConfirm"));
    layout->addWidget(box);
    // textEdited fires only on user typing, not on setText. So weightEdited writing the price
    // field does not trigger priceEdited, and the two fields do not feed each other in a loop.
    connect(weight_, &QLineEdit::textEdited, this, &WeighedProductDialog::weightEdited);
    connect(price_, &QLineEdit::textEdited, this, &WeighedProductDialog::priceEdited);
    // Both fields start empty, so Confirm starts disabled.
    refresh();
}

// Example: unit_ 952 and weight 0.5 give price "476.00". A zero, negative or unreadable weight
// clears the price.
void WeighedProductDialog::weightEdited()
{
    const std::optional<double> w = number(weight_->text());
    price_->setText(w && *w > 0 ? money(*w * unit_) : QString());
    refresh();
}

// Example: 476 divided by unit_ 952 gives weight "0.500". The weight is cleared when the price is
// not positive or unit_ is 0, which avoids dividing by zero.
void WeighedProductDialog::priceEdited()
{
    const std::optional<double> p = number(price_->text());
    weight_->setText(p && *p > 0 && unit_ > 0 ? QString::number(*p / unit_, 'f', 3) : QString());
    refresh();
}

// The weight field wins when it parses. Otherwise the weight is derived from the price, and it is
// 0 when unit_ is not positive.
double WeighedProductDialog::weight() const
{
    if (const std::optional<double> w = number(weight_->text())) return *w;
    const double p = number(price_->text()).value_or(0);
    return unit_ > 0 ? p / unit_ : 0;
}

// The price field wins when it parses; otherwise weight() × unit_.
double WeighedProductDialog::price() const
{
    if (const std::optional<double> p = number(price_->text())) return *p;
    return weight() * unit_;
}

// Confirm is enabled when either field holds a number above zero.
void WeighedProductDialog::refresh()
{
    const bool weight = number(weight_->text()).value_or(0) > 0;
    const bool price = number(price_->text()).value_or(0) > 0;
    if (confirm_) confirm_->setEnabled(weight || price);
}

// current_ is the selling price passed in, returned when the field cannot be read. The cost is
// shown in a label and cannot be edited here. These labels are fixed English text, not tr3.
PurchaseCostDialog::PurchaseCostDialog(double averageCost, double sellingPrice, QWidget* parent)
    : QDialog(parent), current_(sellingPrice)
{
    setObjectName(QStringLiteral("purchaseCostDialog"));
    setWindowTitle(QStringLiteral("Update Prices"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("New Average Purchase Price (WAC)"), this));
    cost_ = new QLabel(money(averageCost), this);
    cost_->setObjectName(QStringLiteral("purchaseCostValue"));
    cost_->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold; color: #1565C0;"));
    layout->addWidget(cost_);
    layout->addWidget(new QLabel(QStringLiteral("Selling Price"), this));
    selling_ = new QLineEdit(money(sellingPrice), this);
    selling_->setObjectName(QStringLiteral("purchaseSellingPrice"));
    selling_->setValidator(new QDoubleValidator(0, 1e12, 2, selling_));
    layout->addWidget(selling_);
    // Built here instead of with buttons(), so its texts are fixed English and Confirm is not the
    // default button.
    auto* box = new QDialogButtonBox(this);
    auto* cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    auto* confirm = box->addButton(QStringLiteral("Confirm"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

// Empty or unreadable text gives back the selling price the dialog was opened with.
double PurchaseCostDialog::sellingPrice() const
{
    return number(selling_->text()).value_or(current_);
}
