-- Quillmark local database, version 2.8.0 (fresh installation).
-- Run once on an empty database, as its owner. Later versions are brought in
-- by the migrate_*.sql scripts, which the program applies at start-up.

-- ---------------------------------------------------------------------------
-- Warehouses and accounts
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS depots (
    id          SERIAL PRIMARY KEY,
    name        TEXT NOT NULL,
    description TEXT,
    location    TEXT,
    is_active   BOOLEAN DEFAULT TRUE,
    created_at  TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at  TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);

-- No CHECK on role: role ids are normalised by the program.
CREATE TABLE IF NOT EXISTS utilisateurs (
    id                     SERIAL PRIMARY KEY,
    username               TEXT NOT NULL,
    email                  TEXT NOT NULL DEFAULT '',
    password_hash          TEXT NOT NULL,
    role                   TEXT NOT NULL DEFAULT 'cashier',
    created_at             TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    last_login             TIMESTAMP WITHOUT TIME ZONE,
    is_active              BOOLEAN NOT NULL DEFAULT TRUE,
    depot_id               INTEGER REFERENCES depots(id),
    is_assured             BOOLEAN NOT NULL DEFAULT FALSE,
    assurance_start_date   TIMESTAMP WITHOUT TIME ZONE,
    last_assurance_payment TIMESTAMP WITHOUT TIME ZONE,
    daily_salary           DOUBLE PRECISION NOT NULL DEFAULT 0,
    reset_token            TEXT,
    reset_token_expiry     TIMESTAMP WITHOUT TIME ZONE
);

-- ---------------------------------------------------------------------------
-- Catalogue and stock
-- ---------------------------------------------------------------------------

-- The first five columns are read by position: keep their order.
CREATE TABLE IF NOT EXISTS categories (
    id          SERIAL PRIMARY KEY,
    name        TEXT NOT NULL,
    description TEXT DEFAULT '',
    image_path  TEXT,
    is_active   BOOLEAN NOT NULL DEFAULT TRUE,
    created_at  TIMESTAMP WITHOUT TIME ZONE DEFAULT CURRENT_TIMESTAMP
);

-- category_id has no foreign key: several writers default to category 1.
CREATE TABLE IF NOT EXISTS products (
    id                    SERIAL PRIMARY KEY,
    sku                   TEXT NOT NULL DEFAULT '',
    reference             TEXT UNIQUE,
    name                  TEXT NOT NULL,
    description           TEXT DEFAULT '',
    barcode               TEXT,
    category_id           INTEGER NOT NULL,
    purchase_price        DOUBLE PRECISION NOT NULL DEFAULT 0,
    selling_price         DOUBLE PRECISION NOT NULL DEFAULT 0,
    stock_quantity        DOUBLE PRECISION NOT NULL DEFAULT 0,
    min_stock_alert       INTEGER NOT NULL DEFAULT 0,
    unit_type             TEXT DEFAULT 'piece',
    brand                 TEXT DEFAULT '',
    supplier_info         TEXT DEFAULT '',
    expiry_date           TIMESTAMP WITHOUT TIME ZONE,
    is_discounted         BOOLEAN NOT NULL DEFAULT FALSE,
    discount_percentage   DOUBLE PRECISION NOT NULL DEFAULT 0,
    tax_rate              DOUBLE PRECISION NOT NULL DEFAULT 0,
    image_paths           TEXT DEFAULT '',
    creation_date         TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    last_update           TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    tags                  TEXT DEFAULT '',
    notes                 TEXT DEFAULT '',
    daily_price_update    BOOLEAN NOT NULL DEFAULT FALSE,
    is_weighted           BOOLEAN NOT NULL DEFAULT FALSE,
    is_active             BOOLEAN DEFAULT TRUE,
    ttc_price             DOUBLE PRECISION DEFAULT 0,
    wholesale_price       DOUBLE PRECISION DEFAULT 0,
    semi_wholesale_price  DOUBLE PRECISION DEFAULT 0,
    super_wholesale_price DOUBLE PRECISION DEFAULT 0,
    margin_percentage     DOUBLE PRECISION DEFAULT 0,
    margin_amount         DOUBLE PRECISION DEFAULT 0
);

CREATE INDEX IF NOT EXISTS idx_products_barcode ON products (barcode);
CREATE INDEX IF NOT EXISTS idx_products_is_active ON products (is_active);
CREATE INDEX IF NOT EXISTS idx_products_category_id ON products (category_id);
CREATE INDEX IF NOT EXISTS idx_products_last_update ON products (last_update DESC);

-- Packaging levels; rewritten as a whole on every product update, so
-- (product_id, level) is indexed but not unique.
CREATE TABLE IF NOT EXISTS collisage_levels (
    id                 SERIAL PRIMARY KEY,
    product_id         INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    level              INTEGER NOT NULL,
    group_name         TEXT DEFAULT '',
    unit_type          TEXT DEFAULT '',
    quantity_per_group INTEGER NOT NULL DEFAULT 1,
    barcode            TEXT,
    price              DOUBLE PRECISION,
    purchase_price     DOUBLE PRECISION DEFAULT 0
);

CREATE INDEX IF NOT EXISTS idx_collisage_levels_product_level ON collisage_levels (product_id, level);
CREATE INDEX IF NOT EXISTS idx_collisage_levels_barcode ON collisage_levels (barcode);

CREATE TABLE IF NOT EXISTS product_variants (
    id             SERIAL PRIMARY KEY,
    product_id     INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    variant_type   TEXT NOT NULL DEFAULT '',
    variant_value  TEXT NOT NULL DEFAULT '',
    barcode        TEXT DEFAULT '',
    stock_quantity INTEGER NOT NULL DEFAULT 0,
    price          DOUBLE PRECISION NOT NULL DEFAULT 0,
    image_paths    TEXT,
    created_at     TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    last_update    TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX IF NOT EXISTS idx_product_variants_barcode ON product_variants (barcode);
CREATE INDEX IF NOT EXISTS idx_product_variants_product_id ON product_variants (product_id);

-- Stock per product and warehouse, in pieces. (product_id, depot_id) is the
-- conflict target of every stock upsert.
CREATE TABLE IF NOT EXISTS product_depot_stock (
    product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    depot_id   INTEGER NOT NULL REFERENCES depots(id),
    quantity   DOUBLE PRECISION NOT NULL DEFAULT 0,
    PRIMARY KEY (product_id, depot_id)
);

CREATE INDEX IF NOT EXISTS idx_product_depot_stock_depot_id ON product_depot_stock (depot_id);

-- Keeps products.stock_quantity equal to the sum of the product's
-- warehouse quantities. It applies each row's change to the total instead of
-- summing the rows again: under READ COMMITTED a sum misses what a
-- concurrent transaction changed in another warehouse, while a relative
-- update waits for the product row and adds to its latest value. A row
-- whose quantity did not change leaves the product row alone.
CREATE OR REPLACE FUNCTION update_total_stock() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        IF COALESCE(NEW.quantity, 0) <> 0 THEN
            UPDATE products SET stock_quantity = COALESCE(stock_quantity, 0) + NEW.quantity
             WHERE id = NEW.product_id;
        END IF;
    ELSIF TG_OP = 'DELETE' THEN
        IF COALESCE(OLD.quantity, 0) <> 0 THEN
            UPDATE products SET stock_quantity = COALESCE(stock_quantity, 0) - OLD.quantity
             WHERE id = OLD.product_id;
        END IF;
    ELSIF NEW.product_id IS DISTINCT FROM OLD.product_id THEN
        UPDATE products SET stock_quantity = COALESCE(stock_quantity, 0) - COALESCE(OLD.quantity, 0)
         WHERE id = OLD.product_id;
        UPDATE products SET stock_quantity = COALESCE(stock_quantity, 0) + COALESCE(NEW.quantity, 0)
         WHERE id = NEW.product_id;
    ELSIF NEW.quantity IS DISTINCT FROM OLD.quantity THEN
        UPDATE products
           SET stock_quantity = COALESCE(stock_quantity, 0) + (COALESCE(NEW.quantity, 0) - COALESCE(OLD.quantity, 0))
         WHERE id = NEW.product_id;
    END IF;
    RETURN NULL;
END;
$$;

CREATE OR REPLACE TRIGGER trg_update_total_stock
    AFTER INSERT OR UPDATE OR DELETE ON product_depot_stock
    FOR EACH ROW EXECUTE FUNCTION update_total_stock();

-- Movements keep a reference to their product: a product with history can
-- only be deactivated, not deleted.
CREATE TABLE IF NOT EXISTS stock_history (
    id          SERIAL PRIMARY KEY,
    product_id  INTEGER NOT NULL REFERENCES products(id),
    change_type TEXT NOT NULL,
    quantity    DOUBLE PRECISION NOT NULL,
    unit_level  INTEGER NOT NULL DEFAULT 0,
    description TEXT,
    depot_id    INTEGER,
    change_date TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX IF NOT EXISTS idx_stock_history_product_depot ON stock_history (product_id, depot_id, id DESC);
CREATE INDEX IF NOT EXISTS idx_stock_history_depot_date ON stock_history (depot_id, change_date);

CREATE TABLE IF NOT EXISTS stock_transfers (
    id            SERIAL PRIMARY KEY,
    from_depot_id INTEGER NOT NULL,
    to_depot_id   INTEGER NOT NULL,
    product_id    INTEGER NOT NULL REFERENCES products(id),
    quantity      DOUBLE PRECISION NOT NULL,
    user_id       INTEGER,
    transfer_date TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS price_history (
    id          SERIAL PRIMARY KEY,
    product_id  INTEGER NOT NULL REFERENCES products(id),
    old_price   DOUBLE PRECISION,
    new_price   DOUBLE PRECISION,
    updated_at  TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    description TEXT
);

-- ---------------------------------------------------------------------------
-- Clients and suppliers
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS clients (
    id                     SERIAL PRIMARY KEY,
    name                   TEXT NOT NULL,
    email                  TEXT,
    phone                  TEXT,
    address                TEXT,
    tag                    TEXT,
    discount               DOUBLE PRECISION NOT NULL DEFAULT 0,
    is_percentage_discount BOOLEAN NOT NULL DEFAULT FALSE,
    balance                DOUBLE PRECISION NOT NULL DEFAULT 0,
    debt                   DOUBLE PRECISION NOT NULL DEFAULT 0,
    prepaid_balance        DOUBLE PRECISION DEFAULT 0,
    created_at             TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS fournisseurs (
    id          SERIAL PRIMARY KEY,
    name        TEXT NOT NULL,
    email       TEXT,
    phone       TEXT,
    address     TEXT,
    balance     DOUBLE PRECISION NOT NULL DEFAULT 0,
    debt        DOUBLE PRECISION DEFAULT 0,
    nif         TEXT,
    nis         TEXT,
    wilaya      TEXT,
    postal_code TEXT,
    created_at  TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);

-- ---------------------------------------------------------------------------
-- Services catalogue
-- ---------------------------------------------------------------------------

-- tax_rate is a fraction (0.19); default_discount_percentage is a percent.
CREATE TABLE IF NOT EXISTS services (
    id                          SERIAL PRIMARY KEY,
    name                        TEXT NOT NULL,
    description                 TEXT DEFAULT '',
    service_type                TEXT NOT NULL DEFAULT 'repair',
    base_price                  DOUBLE PRECISION NOT NULL DEFAULT 0,
    estimated_duration_minutes  INTEGER NOT NULL DEFAULT 60,
    is_active                   BOOLEAN DEFAULT TRUE,
    notes                       TEXT,
    created_at                  TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    last_updated                TIMESTAMP WITHOUT TIME ZONE,
    labor_cost                  DOUBLE PRECISION,
    parts_cost                  DOUBLE PRECISION,
    tax_rate                    DOUBLE PRECISION DEFAULT 0,
    is_discountable             BOOLEAN DEFAULT TRUE,
    default_discount_percentage DOUBLE PRECISION,
    category_id                 INTEGER,
    tags                        TEXT[] DEFAULT '{}'
);

-- ---------------------------------------------------------------------------
-- Sales, purchases and returns
-- ---------------------------------------------------------------------------

-- client_id and fournisseur_id carry no foreign key, so that removing all
-- clients or suppliers keeps the sales history.
CREATE TABLE IF NOT EXISTS transactions (
    id                      SERIAL PRIMARY KEY,
    date_time               TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    total_amount            DOUBLE PRECISION NOT NULL DEFAULT 0,
    subtotal                DOUBLE PRECISION NOT NULL DEFAULT 0,
    discount                DOUBLE PRECISION NOT NULL DEFAULT 0,
    payment_method          TEXT NOT NULL DEFAULT 'cash',
    customer_info           TEXT,
    status                  TEXT NOT NULL DEFAULT 'completed',
    client_id               INTEGER,
    fournisseur_id          INTEGER,
    transaction_type        TEXT NOT NULL,
    amount_paid             DOUBLE PRECISION NOT NULL DEFAULT 0,
    debt                    DOUBLE PRECISION NOT NULL DEFAULT 0,
    depot_id                INTEGER REFERENCES depots(id),
    original_transaction_id INTEGER,
    return_reason           TEXT
);

CREATE INDEX IF NOT EXISTS idx_transactions_date_time ON transactions (date_time);
CREATE INDEX IF NOT EXISTS idx_transactions_client_id ON transactions (client_id);
CREATE INDEX IF NOT EXISTS idx_transactions_fournisseur_id ON transactions (fournisseur_id);
CREATE INDEX IF NOT EXISTS idx_transactions_depot_date ON transactions (depot_id, date_time);

-- product_id carries no foreign key: a sold line outlives its product.
CREATE TABLE IF NOT EXISTS transaction_items (
    id                SERIAL PRIMARY KEY,
    transaction_id    INTEGER NOT NULL REFERENCES transactions(id) ON DELETE CASCADE,
    product_id        INTEGER,
    quantity          DOUBLE PRECISION NOT NULL,
    unit_price        DOUBLE PRECISION NOT NULL DEFAULT 0,
    total_price       DOUBLE PRECISION NOT NULL DEFAULT 0,
    unit_level        INTEGER NOT NULL DEFAULT 0,
    returned_datetime TIMESTAMP WITHOUT TIME ZONE,
    returned_by       INTEGER
);

CREATE INDEX IF NOT EXISTS idx_transaction_items_transaction_id ON transaction_items (transaction_id);
CREATE INDEX IF NOT EXISTS idx_transaction_items_product_id ON transaction_items (product_id);

-- One row per service sold through a transaction.
CREATE TABLE IF NOT EXISTS service_history (
    id                      SERIAL PRIMARY KEY,
    service_id              INTEGER REFERENCES services(id),
    transaction_id          INTEGER REFERENCES transactions(id),
    client_id               INTEGER REFERENCES clients(id),
    technician_id           INTEGER REFERENCES utilisateurs(id),
    service_date            TIMESTAMP WITHOUT TIME ZONE NOT NULL,
    status                  VARCHAR(50) DEFAULT 'pending',
    price_charged           DOUBLE PRECISION NOT NULL,
    actual_duration_minutes INTEGER,
    device_info             TEXT,
    appointment_id          INTEGER,
    warranty_expiry_date    TIMESTAMP WITHOUT TIME ZONE,
    created_at              TIMESTAMP WITHOUT TIME ZONE DEFAULT CURRENT_TIMESTAMP,
    problem_description     TEXT,
    is_warranty_service     BOOLEAN DEFAULT FALSE
);

-- ---------------------------------------------------------------------------
-- Point-of-sale terminals
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS pos_terminals (
    id                   SERIAL PRIMARY KEY,
    ip_address           TEXT NOT NULL UNIQUE,
    windows_machine_name TEXT NOT NULL,
    depot_id             INTEGER REFERENCES depots(id),
    is_active            BOOLEAN DEFAULT TRUE,
    created_at           TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    last_active_at       TIMESTAMP WITHOUT TIME ZONE
);

-- ---------------------------------------------------------------------------
-- Cash register, expenses and safes
-- ---------------------------------------------------------------------------

-- The day read takes the first eight columns by position: keep their order.
-- pos_id has no foreign key (the terminal id may be unset).
CREATE TABLE IF NOT EXISTS cash_register_transactions (
    id               SERIAL PRIMARY KEY,
    user_id          INTEGER NOT NULL,
    transaction_type TEXT NOT NULL,
    amount           DOUBLE PRECISION NOT NULL,
    balance_after    DOUBLE PRECISION NOT NULL,
    reason           VARCHAR(255),
    transaction_date TIMESTAMP WITHOUT TIME ZONE NOT NULL,
    description      TEXT,
    pos_id           INTEGER
);

CREATE INDEX IF NOT EXISTS idx_cash_register_transactions_pos_date ON cash_register_transactions (pos_id, transaction_date);

-- One reason per terminal; a NULL terminal counts as one terminal.
CREATE TABLE IF NOT EXISTS cash_extraction_reasons (
    id         SERIAL PRIMARY KEY,
    reason     TEXT NOT NULL,
    pos_id     INTEGER,
    created_at TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT cash_extraction_reasons_reason_pos_id_key UNIQUE NULLS NOT DISTINCT (reason, pos_id)
);

CREATE TABLE IF NOT EXISTS expense_categories (
    id         SERIAL PRIMARY KEY,
    name       TEXT NOT NULL,
    created_at TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS expense_category_translations (
    category_id     INTEGER NOT NULL REFERENCES expense_categories(id) ON DELETE CASCADE,
    language_code   TEXT NOT NULL,
    translated_name TEXT NOT NULL,
    PRIMARY KEY (category_id, language_code)
);

-- created_at is the date of the expense.
CREATE TABLE IF NOT EXISTS depense (
    id          SERIAL PRIMARY KEY,
    user_id     INTEGER,
    category_id INTEGER NOT NULL,
    amount      DOUBLE PRECISION NOT NULL,
    description TEXT,
    created_at  TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    depot_id    INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_depense_depot_created ON depense (depot_id, created_at);

CREATE TABLE IF NOT EXISTS tresors (
    id            SERIAL PRIMARY KEY,
    name          TEXT NOT NULL,
    location      TEXT NOT NULL,
    balance       DOUBLE PRECISION NOT NULL DEFAULT 0,
    password_hash TEXT,
    created_at    TIMESTAMP WITHOUT TIME ZONE DEFAULT CURRENT_TIMESTAMP,
    updated_at    TIMESTAMP WITHOUT TIME ZONE DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS tresor_transactions (
    id               SERIAL PRIMARY KEY,
    tresor_id        INTEGER NOT NULL REFERENCES tresors(id),
    user_id          INTEGER,
    transaction_type TEXT NOT NULL,
    amount           DOUBLE PRECISION NOT NULL,
    balance_after    DOUBLE PRECISION NOT NULL,
    pos_id           INTEGER,
    description      TEXT,
    transaction_date TIMESTAMP WITHOUT TIME ZONE NOT NULL,
    created_at       TIMESTAMP WITHOUT TIME ZONE DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX IF NOT EXISTS idx_tresor_transactions_tresor_date ON tresor_transactions (tresor_id, transaction_date);

-- ---------------------------------------------------------------------------
-- Phone pairing by QR code
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS qr_login_sessions (
    id                     SERIAL PRIMARY KEY,
    session_token          TEXT NOT NULL UNIQUE,
    user_id                INTEGER,
    supabase_refresh_token TEXT,
    store_id               TEXT,
    created_at             TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    expires_at             TIMESTAMP WITHOUT TIME ZONE NOT NULL,
    status                 TEXT NOT NULL DEFAULT 'pending',
    completed_at           TIMESTAMP WITHOUT TIME ZONE
);

-- ---------------------------------------------------------------------------
-- Store profile (a single row, id 1). The program adds its later columns and
-- row 1 itself.
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS store_details (
    id                                     INTEGER PRIMARY KEY CHECK (id = 1),
    store_name                             VARCHAR(255) NOT NULL,
    facebook_link                          TEXT DEFAULT '',
    instagram_link                         TEXT DEFAULT '',
    telegram_link                          TEXT DEFAULT '',
    phone_numbers                          JSONB NOT NULL DEFAULT '[]'::JSONB,
    currency                               VARCHAR(10) NOT NULL DEFAULT 'DZD',
    logo_path                              TEXT,
    email_notifications                    BOOLEAN NOT NULL DEFAULT true,
    push_notifications                     BOOLEAN NOT NULL DEFAULT true,
    background_image                       TEXT DEFAULT '',
    thanks_receipt                         TEXT DEFAULT '',
    thanks_facture                         TEXT DEFAULT '',
    nis                                    TEXT DEFAULT '',
    nif                                    TEXT DEFAULT '',
    code_postal                            TEXT DEFAULT '',
    wilaya                                 TEXT DEFAULT '',
    pays                                   TEXT NOT NULL DEFAULT 'Algerie',
    tva_facture                            DOUBLE PRECISION DEFAULT 0.0,
    email_entreprise                       TEXT DEFAULT '',
    address                                TEXT DEFAULT '',
    is_cosmetique_store                    BOOLEAN NOT NULL DEFAULT false,
    system_negative                        BOOLEAN NOT NULL DEFAULT false,
    system_negative_default_payment_method VARCHAR(32) NOT NULL DEFAULT 'quillmark_card',
    auto_remove_money_when_purchase        BOOLEAN NOT NULL DEFAULT false,
    auto_send_emails_enabled               BOOLEAN NOT NULL DEFAULT false,
    recipients_emails                      JSONB NOT NULL DEFAULT '[]'::JSONB,
    last_email_sent                        TIMESTAMP WITHOUT TIME ZONE,
    schedule_time_to_send_emails           TIMESTAMP WITHOUT TIME ZONE,
    updated_at                             TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    from_phone                             TEXT DEFAULT '',
    sms_api                                TEXT DEFAULT '',
    article_number                         TEXT DEFAULT '',
    trade_register_number                  TEXT DEFAULT '',
    artisan_card_number                    TEXT DEFAULT '',
    raison_sociale                         TEXT DEFAULT '',
    activity_nature                        TEXT DEFAULT '',
    ccp_ccb                                TEXT DEFAULT '',
    employee_count                         INTEGER NOT NULL DEFAULT 0
);

-- ---------------------------------------------------------------------------
-- Statistics: refreshes the two materialized views, which the statistics
-- module creates on first use.
-- ---------------------------------------------------------------------------

CREATE OR REPLACE PROCEDURE refresh_analytics_all()
LANGUAGE plpgsql AS $$
BEGIN
    REFRESH MATERIALIZED VIEW CONCURRENTLY mv_product_sales_analytics;
    REFRESH MATERIALIZED VIEW CONCURRENTLY mv_client_rfm_metrics;
END;
$$;
