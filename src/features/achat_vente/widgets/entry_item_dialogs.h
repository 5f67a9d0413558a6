#pragma once

#include "features/product/models/product.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Quantity, unit price and packaging level or variant of a product that
// enters an invoice. A product with variants always asks which one.
class EntryItemDialog : public QDialog
{
    Q_OBJECT
public:
    struct Result
    {
        double quantity = 1;
        double unitPrice = 0;
        int level = 0;
        qint64 variantId = 0;
    };

    // `basePrice`: the purchase price of a purchase, the selling price of a
    // sale.
    EntryItemDialog(const Product& product, double basePrice, int level, qint64 variantId, const QString& currency,
                    QWidget* parent = nullptr);

    Result result() const;
    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* priceField() const { return price_; }
    QComboBox* variantBox() const { return variants_; }
    QComboBox* levelBox() const { return levels_; }

private:
    Product product_;
    double basePrice_;
    QComboBox* variants_ = nullptr;
    QComboBox* levels_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLineEdit* price_ = nullptr;
};

// A weighed product by its weight or its price (VAT included); each field
// follows the other.
class WeighedProductDialog : public QDialog
{
    Q_OBJECT
public:
    WeighedProductDialog(const Product& product, qint64 variantId, double basePrice, double vatFactor,
                         const QString& currency, QWidget* parent = nullptr);

    double weight() const;
    double price() const;
    QLineEdit* weightField() const { return weight_; }
    QLineEdit* priceField() const { return price_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    void weightEdited();
    void priceEdited();
    void refresh();

    double unit_;  // price of one unit of weight, VAT included
    QLineEdit* weight_ = nullptr;
    QLineEdit* price_ = nullptr;
    QPushButton* confirm_ = nullptr;
    bool updating_ = false;
};

// After the item dialog of a purchase: the average purchase cost the
// receipt will give, and the selling price to keep.
class PurchaseCostDialog : public QDialog
{
    Q_OBJECT
public:
    PurchaseCostDialog(double averageCost, double sellingPrice, QWidget* parent = nullptr);

    // The field as a number, else the current selling price.
    double sellingPrice() const;
    QLineEdit* sellingField() const { return selling_; }
    QLabel* costLabel() const { return cost_; }

private:
    double current_;
    QLabel* cost_ = nullptr;
    QLineEdit* selling_ = nullptr;
};
