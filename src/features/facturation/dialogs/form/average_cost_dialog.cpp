/*
 * Shows a proposed purchase price for one product and stores it on request. The average price is
 * computed once in the constructor from the product's current price and stock and the purchase's
 * price and quantity. withPrices copies the product with that price, the typed selling price and
 * matching packaging prices, and store hands the copy to the product provider, closing only when
 * the asynchronous update succeeds.
 */
#include "features/facturation/dialogs/form/average_cost_dialog.h"

#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/facturation/providers/document_form_figures.h"
#include "features/product/providers/product_provider.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

AverageCostDialog::AverageCostDialog(const Product& product, double unitPrice, double quantity,
                                     ProductProvider& products, const DepotProvider* context,
                                     const QString& currency, QWidget* parent)
    : QDialog(parent), product_(product),
      newPrice_(documentform::averageCost(product.purchasePrice, product.stockQuantity, unitPrice, quantity)),
      products_(products), context_(context)
{
    setObjectName(QStringLiteral("averageCostDialog"));
    setWindowTitle(tr3("Mettre à jour le prix d'achat de ", "Update purchase price for ", "تحديث سعر الشراء لـ ")
                   + product.name);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle(), this);
    title->setWordWrap(true);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.2);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    auto* text = new QLabel(tr3("Le prix d'achat unitaire est différent du prix d'achat actuel du produit.",
                                "The purchase unit price is different from the current product purchase price.",
                                "سعر شراء الوحدة مختلف عن سعر شراء المنتج الحالي."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* average = new QLabel(tr3("Nouveau prix d'achat moyen (CUMP) : ", "New average purchase price (WAC): ",
                                   "متوسط سعر الشراء الجديد (WAC): ")
                                   + documentform::money(newPrice_, currency),
                               this);
    average->setObjectName(QStringLiteral("averageCostText"));
    average->setWordWrap(true);
    QFont bold = average->font();
    bold.setBold(true);
    average->setFont(bold);
    layout->addWidget(average);
    layout->addWidget(new QLabel(tr3("Prix de vente", "Selling price", "سعر البيع"), this));
    // Starts from the current selling price written with two decimals.
    selling_ = new QLineEdit(QString::number(product.sellingPrice, 'f', 2), this);
    selling_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(selling_);
    auto* buttons = new QDialogButtonBox(this);
    skip_ = buttons->addButton(tr3("Passer", "Skip", "تخطي"), QDialogButtonBox::RejectRole);
    skip_->setFlat(true);
    update_ = buttons->addButton(tr3("Mettre à jour le produit", "Update product", "تحديث المنتج"),
                                 QDialogButtonBox::ActionRole);
    update_->setDefault(true);
    layout->addWidget(buttons);
    connect(skip_, &QPushButton::clicked, this, &QDialog::reject);
    connect(update_, &QPushButton::clicked, this, &AverageCostDialog::store);
}

Product AverageCostDialog::withPrices(const Product& product, double purchasePrice, const QString& sellingText)
{
    Product changed = product;
    changed.purchasePrice = purchasePrice;
    // A text that does not parse keeps the product's selling price.
    changed.sellingPrice = documentform::parseNumber(sellingText).value_or(product.sellingPrice);
    for (QVariantMap& level : changed.collisage) {
        const QVariant per = level.value(QStringLiteral("quantityPerGroup"));
        // A level without a usable quantityPerGroup counts as one unit; with 12 per group and a
        // purchase price of 2.5 its price becomes 30.
        const double factor = per.isValid() && !per.isNull() ? per.toDouble() : 1.0;
        level.insert(QStringLiteral("purchasePrice"), factor * purchasePrice);
    }
    return changed;
}

void AverageCostDialog::store()
{
    // Ignores a second tap while an update is in flight; the disabled button shows the same state.
    if (storing_) return;
    storing_ = true;
    update_->setEnabled(false);
    const Product changed = withPrices(product_, newPrice_, selling_->text());
    // The dialog may be closed and destroyed before the update completes; the guarded pointer
    // turns the continuation into a no-op then.
    QPointer<AverageCostDialog> alive(this);
    products_.updateProduct(context_, changed).then(quill::uiThread(), [alive, changed](QFuture<void> done) {
        if (!alive) return;
        // Success and failure both reset the busy state and re-enable the button before the
        // outcome is checked.
        alive->storing_ = false;
        alive->update_->setEnabled(true);
        if (quill::failureOf(done)) return;  // stays open; the record is unchanged
        // The kept copy is replaced only after the store succeeded, and listeners receive that
        // same copy.
        alive->product_ = changed;
        emit alive->productUpdated(changed);
        alive->accept();
    });
}
