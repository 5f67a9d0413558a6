#pragma once

#include "features/product/models/product.h"

#include <QList>
#include <QString>
#include <cmath>

// One row of the selling screen's product table: a product, one of its
// variants, or one of its packaging levels. It points into the product list
// it was made from instead of copying the product.
struct PosDisplayRow
{
    enum class Type { main, variant, collisage };

    Type type = Type::main;
    int product = 0;   // position in the product list
    int level = 0;     // packaging level counted from 1; 0 otherwise
    int variant = -1;  // position in the product's variants, -1 for none
    QString displayName;
    QString barcode;
    QString unit;
    // A level that holds no positive number of units cannot be sold: it has
    // no stock figure (NaN) and no add button.
    double stock = 0;
    double price = 0;

    bool sellable() const { return !std::isnan(stock); }
    // "main", "variant" or "collisage": what the cart is asked to add.
    QString typeName() const;
    const Product& productIn(const QList<Product>& products) const { return products.at(product); }
    const ProductVariant* variantIn(const QList<Product>& products) const;
};

// The rows of the table for these products: for every product listed, its
// main row, then its variants in order, then its packaging levels numbered
// from 1. With a query (trimmed, any case) a product is listed when its
// name or barcode contains it, or one of its variants' or levels' codes,
// values or names does (the catalogue search found it through them).
QList<PosDisplayRow> flattenPosProductsForDisplay(const QList<Product>& products, const QString& query);
