-- The warehouse list reads its products most recently changed first; this
-- index gives its first rows without sorting the whole catalogue.
CREATE INDEX IF NOT EXISTS idx_products_last_update_id ON products (last_update DESC, id DESC);
