#pragma once

// The catalogue the product benchmarks run on, made with bulk SQL in the
// scratch database: `count` products in one warehouse, every 10th with an
// alternative code and every 30th also with a carton code in its notes,
// every 4th with a carton level, every 20th with a variant. Names end in one
// of five common words; dates spread over a few days, as a catalogue built
// up over time has them.

#include "core/database/pg_connection.h"

#include <QString>
#include <QVariantMap>

namespace bench {

inline void fillCatalogue(PgConnection& c, int count)
{
    const QVariantMap n{{QStringLiteral("n"), count}};
    c.execute(QStringLiteral("INSERT INTO depots (name) VALUES ('Main Depot')"));
    c.execute(QStringLiteral(
                  "INSERT INTO products (sku, reference, name, description, barcode, category_id, purchase_price, "
                  "selling_price, stock_quantity, notes, creation_date, last_update) "
                  "SELECT 'SKU' || g, 'REF' || g, 'Produit ' || g || ' ' || "
                  "(ARRAY['lait', 'eau minerale', 'savon', 'jus', 'riz'])[1 + g % 5], '', lpad(g::text, 13, '0'), "
                  "1 + g % 20, 10, 15, 5, "
                  "CASE WHEN g % 30 = 0 THEN 'Note' || chr(10) || '[ALT_BARCODES]:ALT' || g || chr(10) || "
                  "'[COLLISAGE_ALT_BARCODES]:1:CART' || g "
                  "WHEN g % 10 = 0 THEN '[ALT_BARCODES]:ALT' || g ELSE '' END, "
                  "t.created, CASE WHEN g % 3 = 0 THEN t.created + (g % 7) * interval '1 hour' ELSE t.created END "
                  "FROM generate_series(1, @n) g, "
                  "LATERAL (SELECT date_trunc('second', NOW()) - (g % 5000) * interval '1 minute' AS created) t"),
              n);
    // The stock rows in one statement, without the per-row total trigger:
    // the totals were written with the products.
    c.execute(QStringLiteral("ALTER TABLE product_depot_stock DISABLE TRIGGER USER"));
    c.execute(QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                             "SELECT id, 1, 5 FROM products"));
    c.execute(QStringLiteral("ALTER TABLE product_depot_stock ENABLE TRIGGER USER"));
    c.execute(QStringLiteral("INSERT INTO collisage_levels (product_id, level, group_name, unit_type, "
                             "quantity_per_group, barcode, price) SELECT id, 1, 'Carton', 'carton', 12, 'CL' || id, "
                             "150 FROM products WHERE id % 4 = 0"));
    c.execute(QStringLiteral("INSERT INTO product_variants (product_id, variant_type, variant_value, barcode, "
                             "stock_quantity, price) SELECT id, 'Taille', 'XL', 'PV' || id, 3, 20 "
                             "FROM products WHERE id % 20 = 0"));
    c.executeScript(QStringLiteral("VACUUM ANALYZE"));
}

}  // namespace bench
