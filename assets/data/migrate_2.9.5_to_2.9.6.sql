-- 2.9.5 -> 2.9.6: fractional quantities for the minimum stock alert, the
-- variant stock and the packaging factor. Safe to run again: a column that is
-- already double precision is left alone.

DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM information_schema.columns
                WHERE table_schema = 'public' AND table_name = 'products'
                  AND column_name = 'min_stock_alert'
                  AND data_type <> 'double precision') THEN
        -- The statistics views lock the column's type; the statistics module
        -- recreates them on its next use.
        DROP MATERIALIZED VIEW IF EXISTS mv_product_sales_analytics CASCADE;
        ALTER TABLE products
            ALTER COLUMN min_stock_alert TYPE DOUBLE PRECISION USING min_stock_alert::double precision;
    END IF;

    IF EXISTS (SELECT 1 FROM information_schema.columns
                WHERE table_schema = 'public' AND table_name = 'product_variants'
                  AND column_name = 'stock_quantity'
                  AND data_type <> 'double precision') THEN
        ALTER TABLE product_variants
            ALTER COLUMN stock_quantity TYPE DOUBLE PRECISION USING stock_quantity::double precision;
    END IF;

    IF EXISTS (SELECT 1 FROM information_schema.columns
                WHERE table_schema = 'public' AND table_name = 'collisage_levels'
                  AND column_name = 'quantity_per_group'
                  AND data_type <> 'double precision') THEN
        ALTER TABLE collisage_levels
            ALTER COLUMN quantity_per_group TYPE DOUBLE PRECISION USING quantity_per_group::double precision;
    END IF;
END;
$$;
