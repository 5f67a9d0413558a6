-- 2.9.2 -> 2.9.3: raw materials, sellable flag and production (recipes,
-- production orders, consumptions and stock movements). Safe to run again.

ALTER TABLE products ADD COLUMN IF NOT EXISTS is_matiere_premiere BOOLEAN NOT NULL DEFAULT FALSE;
ALTER TABLE products ADD COLUMN IF NOT EXISTS is_sallable BOOLEAN DEFAULT TRUE;

CREATE TABLE IF NOT EXISTS production_recipes (
    id                     SERIAL PRIMARY KEY,
    code                   TEXT,
    name                   TEXT NOT NULL,
    finished_product_id    INTEGER NOT NULL REFERENCES products(id),
    output_quantity        DOUBLE PRECISION NOT NULL DEFAULT 1,
    workshop_type          TEXT,
    labor_cost             DOUBLE PRECISION DEFAULT 0,
    overhead_cost          DOUBLE PRECISION DEFAULT 0,
    expected_waste_percent DOUBLE PRECISION DEFAULT 0,
    notes                  TEXT,
    is_active              BOOLEAN DEFAULT TRUE,
    created_at             TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at             TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS production_recipe_components (
    id                 SERIAL PRIMARY KEY,
    recipe_id          INTEGER NOT NULL REFERENCES production_recipes(id) ON DELETE CASCADE,
    raw_product_id     INTEGER NOT NULL REFERENCES products(id),
    quantity_per_batch DOUBLE PRECISION NOT NULL,
    waste_percent      DOUBLE PRECISION DEFAULT 0,
    notes              TEXT
);

-- Production order numbers: PO-<year>-<5-digit counter>.
CREATE SEQUENCE IF NOT EXISTS production_order_number_seq;

CREATE OR REPLACE FUNCTION production_next_order_number() RETURNS text
LANGUAGE sql VOLATILE AS $$
    SELECT 'PO-' || to_char(CURRENT_DATE, 'YYYY') || '-'
           || lpad(nextval('production_order_number_seq')::text, 5, '0')
$$;

-- status: draft, ready, blocked, in_progress, completed, cancelled.
CREATE TABLE IF NOT EXISTS production_orders (
    id                  SERIAL PRIMARY KEY,
    number              TEXT NOT NULL,
    recipe_id           INTEGER NOT NULL REFERENCES production_recipes(id),
    finished_product_id INTEGER NOT NULL REFERENCES products(id),
    depot_id            INTEGER REFERENCES depots(id),
    planned_quantity    DOUBLE PRECISION NOT NULL,
    status              TEXT DEFAULT 'draft',
    notes               TEXT,
    created_at          TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    produced_quantity   DOUBLE PRECISION,
    material_cost       DOUBLE PRECISION,
    labor_cost          DOUBLE PRECISION,
    overhead_cost       DOUBLE PRECISION,
    expected_revenue    DOUBLE PRECISION,
    completed_at        TIMESTAMP WITHOUT TIME ZONE
);

CREATE TABLE IF NOT EXISTS production_material_consumptions (
    id         SERIAL PRIMARY KEY,
    order_id   INTEGER NOT NULL REFERENCES production_orders(id),
    product_id INTEGER NOT NULL REFERENCES products(id),
    quantity   DOUBLE PRECISION,
    unit_cost  DOUBLE PRECISION,
    total_cost DOUBLE PRECISION
);

-- movement_type: "consumed" (negative quantity) or "produced".
CREATE TABLE IF NOT EXISTS production_stock_movements (
    id            SERIAL PRIMARY KEY,
    order_id      INTEGER NOT NULL REFERENCES production_orders(id),
    product_id    INTEGER NOT NULL REFERENCES products(id),
    depot_id      INTEGER,
    movement_type TEXT NOT NULL,
    quantity      DOUBLE PRECISION,
    value         DOUBLE PRECISION,
    created_at    TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);
