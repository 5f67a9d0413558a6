-- 2.9.7 -> 2.9.8: indexes for the product search and the barcode lookup on
-- large catalogues. The search matches "contains" patterns (ILIKE '%...%')
-- on the product texts and on the packaging levels' and variants' texts;
-- trigram indexes serve those, and the alternative codes kept in the notes.
-- A server without the pg_trgm extension keeps working without them, only
-- slower. Safe to run again.

DO $$
BEGIN
    BEGIN
        CREATE EXTENSION IF NOT EXISTS pg_trgm;
    EXCEPTION WHEN OTHERS THEN
        RAISE NOTICE 'pg_trgm is not available (%): product search runs without trigram indexes', SQLERRM;
    END;

    IF EXISTS (SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm') THEN
        EXECUTE 'CREATE INDEX IF NOT EXISTS idx_products_name_trgm ON products USING gin (name gin_trgm_ops)';
        EXECUTE 'CREATE INDEX IF NOT EXISTS idx_products_sku_trgm ON products USING gin (sku gin_trgm_ops)';
        EXECUTE 'CREATE INDEX IF NOT EXISTS idx_products_reference_trgm ON products USING gin (reference gin_trgm_ops)';
        EXECUTE 'CREATE INDEX IF NOT EXISTS idx_products_barcode_trgm ON products USING gin (barcode gin_trgm_ops)';
        EXECUTE 'CREATE INDEX IF NOT EXISTS idx_products_notes_trgm ON products USING gin (notes gin_trgm_ops)';
        EXECUTE 'CREATE INDEX IF NOT EXISTS idx_collisage_levels_group_name_trgm '
                'ON collisage_levels USING gin (group_name gin_trgm_ops)';
        EXECUTE 'CREATE INDEX IF NOT EXISTS idx_collisage_levels_barcode_trgm '
                'ON collisage_levels USING gin (barcode gin_trgm_ops)';
        EXECUTE 'CREATE INDEX IF NOT EXISTS idx_product_variants_value_trgm '
                'ON product_variants USING gin (variant_value gin_trgm_ops)';
        EXECUTE 'CREATE INDEX IF NOT EXISTS idx_product_variants_barcode_trgm '
                'ON product_variants USING gin (barcode gin_trgm_ops)';
    END IF;
END;
$$;

-- A common word matches thousands of products: the search then reads the
-- catalogue in name order and stops at its limit.
CREATE INDEX IF NOT EXISTS idx_products_name_id ON products (name, id);
