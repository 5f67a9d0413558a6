#include "core/data/transaction_controller.h"

#include <QVariantList>

void TransactionController::applyPurchaseCosts(PgConnection& session, const QList<TransactionItem>& items)
{
    QVariantList product, quantity, unitPrice, level;
    for (const TransactionItem& item : items) {
        if (!item.productId || !(item.quantity > 0)) continue;
        product << *item.productId;
        quantity << item.quantity;
        unitPrice << item.unitPrice;
        level << item.unitLevel;
    }
    if (product.isEmpty()) return;

    // The product rows first, lowest id first, as every stock writer takes
    // them; the stock total read below is then the one this purchase adds to.
    session.execute(QStringLiteral("SELECT id FROM products WHERE id = ANY(@ids::int8[]) ORDER BY id "
                                   "FOR NO KEY UPDATE"),
                    {{QStringLiteral("ids"), product}});

    // All lines of one product count together: one average from the stock
    // before the receipt and everything received. Without stock on hand
    // (none, or sold below zero) the old cost weighs nothing and the
    // receipt's own unit cost is taken. Packaging levels follow at their
    // quantity per group.
    session.execute(
        QStringLiteral(
            "WITH l AS (SELECT * FROM unnest(@product::int8[], @quantity::float8[], @unit_price::float8[], "
            "@level::int4[]) AS u(product_id, quantity, unit_price, unit_level)), "
            "r AS (SELECT l.product_id, SUM(stock_pieces(l.product_id, COALESCE(p.is_weighted, false), l.unit_level, "
            "l.quantity)) AS pieces, SUM(l.quantity * l.unit_price) AS amount FROM l JOIN products p ON "
            "p.id = l.product_id GROUP BY l.product_id), "
            "w AS (SELECT p.id, CASE WHEN COALESCE(p.stock_quantity, 0) <= 0 THEN r.amount / r.pieces "
            "ELSE (p.stock_quantity * COALESCE(p.purchase_price, 0) + r.amount) / (p.stock_quantity + r.pieces) END "
            "AS cost FROM products p JOIN r ON r.product_id = p.id WHERE r.pieces > 0), "
            "u AS (UPDATE products SET purchase_price = w.cost FROM w WHERE products.id = w.id "
            "RETURNING products.id, w.cost) "
            "UPDATE collisage_levels c SET purchase_price = c.quantity_per_group * u.cost FROM u "
            "WHERE c.product_id = u.id"),
        {{QStringLiteral("product"), product},
         {QStringLiteral("quantity"), quantity},
         {QStringLiteral("unit_price"), unitPrice},
         {QStringLiteral("level"), level}});
}
