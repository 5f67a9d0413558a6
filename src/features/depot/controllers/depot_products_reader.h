#pragma once

#include "features/product/models/product.h"

#include <QList>

// Reads the product list of one warehouse: its active products that have a
// stock row there, raw materials only when marked sellable, most recently
// changed first (the newest id first among equal times), each with its
// quantity in that warehouse, its packaging levels and its variants.
//
// A long list (the warehouse screen asks for up to 100,000 products) is read
// in parts by several connections at once, all in the one snapshot of the
// calling thread's transaction, and decoded on their threads; the parts are
// merged in order. A short one is read by the calling thread alone.
class DepotProductsReader
{
public:
    static QList<Product> read(qint64 depotId, int limit, bool skipOutOfStock);

    // The number of parts a list of `rows` rows is read in.
    static int partsFor(int rows);
};
