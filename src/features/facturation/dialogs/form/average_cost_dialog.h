#pragma once

#include "features/product/models/product.h"

#include <QDialog>

class DepotProvider;
class ProductProvider;
class QLabel;
class QLineEdit;
class QPushButton;

// Offers to set a product's purchase price to its weighted average cost
// after a purchase at another price, and to change its selling price. The
// product is stored through its state holder; the record kept here (and
// handed on by productUpdated) changes only once that store succeeded. A
// failed store keeps the dialog open; "Skip" closes it without a change.
class AverageCostDialog : public QDialog
{
    Q_OBJECT
public:
    AverageCostDialog(const Product& product, double unitPrice, double quantity, ProductProvider& products,
                      const DepotProvider* context, const QString& currency, QWidget* parent = nullptr);

    double newPurchasePrice() const { return newPrice_; }
    const Product& product() const { return product_; }
    QLineEdit* sellingPriceField() const { return selling_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* updateButton() const { return update_; }
    bool isStoring() const { return storing_; }

    // The product with the new purchase price on itself and its packaging
    // levels, and the selling price typed (the current one when the text is
    // not a number).
    static Product withPrices(const Product& product, double purchasePrice, const QString& sellingText);

signals:
    void productUpdated(const Product& product);

private:
    void store();

    Product product_;
    double newPrice_ = 0;
    ProductProvider& products_;
    const DepotProvider* context_;
    QLineEdit* selling_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* update_ = nullptr;
    bool storing_ = false;
};
