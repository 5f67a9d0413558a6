-- 2.8.0 -> 2.8.1: commercial documents (quotes, orders, delivery notes,
-- invoices, credit notes, returns) with their lines, history and numbering.
-- Safe to run again.

CREATE TABLE IF NOT EXISTS document_types (
    id                        SERIAL PRIMARY KEY,
    code                      TEXT NOT NULL UNIQUE,
    prefix                    TEXT,
    name                      TEXT,
    category                  TEXT DEFAULT 'SALE',
    is_active                 BOOLEAN DEFAULT TRUE,
    requires_approval         BOOLEAN DEFAULT FALSE,
    allows_partial_conversion BOOLEAN DEFAULT TRUE,
    created_at                TIMESTAMP WITHOUT TIME ZONE DEFAULT CURRENT_TIMESTAMP
);

-- party_id points at clients or fournisseurs depending on party_type, and
-- legacy_transaction_id at the transaction the document mirrors: neither has
-- a foreign key.
CREATE TABLE IF NOT EXISTS documents (
    id                    SERIAL PRIMARY KEY,
    document_type_id      INTEGER NOT NULL REFERENCES document_types(id),
    document_number       TEXT NOT NULL DEFAULT '',
    document_date         TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    due_date              TIMESTAMP WITHOUT TIME ZONE,
    party_type            TEXT NOT NULL DEFAULT 'CLIENT',
    party_id              INTEGER,
    party_name            TEXT,
    status                TEXT NOT NULL DEFAULT 'DRAFT',
    workflow_stage        INTEGER DEFAULT 1,
    subtotal_ht           DOUBLE PRECISION NOT NULL DEFAULT 0,
    discount_amount       DOUBLE PRECISION NOT NULL DEFAULT 0,
    discount_percentage   DOUBLE PRECISION NOT NULL DEFAULT 0,
    tax_amount            DOUBLE PRECISION NOT NULL DEFAULT 0,
    total_ttc             DOUBLE PRECISION NOT NULL DEFAULT 0,
    total_paid            DOUBLE PRECISION NOT NULL DEFAULT 0,
    total_remaining       DOUBLE PRECISION NOT NULL DEFAULT 0,
    payment_method        TEXT,
    source_document_id    INTEGER REFERENCES documents(id) ON DELETE SET NULL,
    parent_document_id    INTEGER REFERENCES documents(id) ON DELETE SET NULL,
    notes                 TEXT,
    internal_notes        TEXT,
    legacy_transaction_id INTEGER,
    warehouse_id          INTEGER,
    created_at            TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at            TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX IF NOT EXISTS idx_documents_legacy_transaction_id ON documents (legacy_transaction_id);
CREATE INDEX IF NOT EXISTS idx_documents_date_id ON documents (document_date DESC, id DESC);
CREATE INDEX IF NOT EXISTS idx_documents_document_type_id ON documents (document_type_id);
CREATE INDEX IF NOT EXISTS idx_documents_party_id ON documents (party_id);

-- A line keeps the product's name, so product_id has no foreign key.
CREATE TABLE IF NOT EXISTS document_lines (
    id                         SERIAL PRIMARY KEY,
    document_id                INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    line_number                INTEGER NOT NULL DEFAULT 1,
    product_id                 INTEGER,
    product_name               TEXT,
    description                TEXT,
    quantity                   DOUBLE PRECISION NOT NULL DEFAULT 0,
    unit_price                 DOUBLE PRECISION NOT NULL DEFAULT 0,
    discount_percentage        DOUBLE PRECISION NOT NULL DEFAULT 0,
    discount_amount            DOUBLE PRECISION NOT NULL DEFAULT 0,
    tax_rate                   DOUBLE PRECISION NOT NULL DEFAULT 0,
    tax_amount                 DOUBLE PRECISION NOT NULL DEFAULT 0,
    subtotal_ht                DOUBLE PRECISION NOT NULL DEFAULT 0,
    total_ttc                  DOUBLE PRECISION NOT NULL DEFAULT 0,
    legacy_transaction_item_id INTEGER
);

CREATE INDEX IF NOT EXISTS idx_document_lines_document_line ON document_lines (document_id, line_number);
CREATE INDEX IF NOT EXISTS idx_document_lines_legacy_item_id ON document_lines (legacy_transaction_item_id);

CREATE TABLE IF NOT EXISTS document_history (
    id          SERIAL PRIMARY KEY,
    document_id INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    action      TEXT NOT NULL,
    old_status  TEXT,
    new_status  TEXT,
    comments    TEXT,
    created_at  TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX IF NOT EXISTS idx_document_history_document_created ON document_history (document_id, created_at DESC);

CREATE TABLE IF NOT EXISTS document_comments (
    id                SERIAL PRIMARY KEY,
    document_id       INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    parent_comment_id INTEGER REFERENCES document_comments(id) ON DELETE CASCADE,
    comment_text      TEXT NOT NULL,
    is_internal       BOOLEAN NOT NULL DEFAULT TRUE,
    created_at        TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS approval_requests (
    id             SERIAL PRIMARY KEY,
    document_id    INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    required_role  TEXT,
    approval_level INTEGER,
    status         TEXT DEFAULT 'PENDING',
    created_at     TIMESTAMP WITHOUT TIME ZONE DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS document_conversions (
    id                 SERIAL PRIMARY KEY,
    source_document_id INTEGER REFERENCES documents(id) ON DELETE CASCADE,
    target_document_id INTEGER REFERENCES documents(id) ON DELETE CASCADE,
    created_at         TIMESTAMP WITHOUT TIME ZONE DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS document_attachments (
    id          SERIAL PRIMARY KEY,
    document_id INTEGER REFERENCES documents(id) ON DELETE CASCADE,
    file_name   TEXT,
    file_path   TEXT,
    mime_type   TEXT,
    created_at  TIMESTAMP WITHOUT TIME ZONE DEFAULT CURRENT_TIMESTAMP
);

-- Extra status moves allowed on top of the built-in workflow (none shipped).
CREATE TABLE IF NOT EXISTS workflow_configs (
    id                SERIAL PRIMARY KEY,
    document_type_id  INTEGER NOT NULL REFERENCES document_types(id),
    status_from       TEXT NOT NULL,
    status_to         TEXT NOT NULL,
    requires_approval BOOLEAN NOT NULL DEFAULT FALSE,
    approval_level    INTEGER NOT NULL DEFAULT 1,
    is_active         BOOLEAN NOT NULL DEFAULT TRUE
);

-- One counter per document type, fiscal year and warehouse (NULL warehouse:
-- all warehouses).
CREATE TABLE IF NOT EXISTS document_numbering (
    id               SERIAL PRIMARY KEY,
    document_type_id INTEGER NOT NULL REFERENCES document_types(id),
    fiscal_year      INTEGER NOT NULL,
    warehouse_id     INTEGER REFERENCES depots(id),
    prefix           TEXT,
    last_number      INTEGER NOT NULL DEFAULT 0,
    created_at       TIMESTAMP WITHOUT TIME ZONE DEFAULT CURRENT_TIMESTAMP,
    updated_at       TIMESTAMP WITHOUT TIME ZONE DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT document_numbering_type_year_warehouse_key
        UNIQUE NULLS NOT DISTINCT (document_type_id, fiscal_year, warehouse_id)
);

-- The eleven document kinds with their number prefixes. Rows already there
-- are left alone (and no id is drawn for them).
INSERT INTO document_types (code, prefix, name)
SELECT v.code, v.prefix, v.name
  FROM (VALUES
    ('QUOTE',              'DEV', 'Devis'),
    ('SALES_ORDER',        'BDC', 'Bon de Commande Client'),
    ('PURCHASE_ORDER',     'BCA', 'Bon de Commande Fournisseur'),
    ('DELIVERY_NOTE',      'BL',  'Bon de Livraison'),
    ('GOODS_RECEIPT',      'BR',  'Bon de Réception'),
    ('SALES_INVOICE',      'FV',  'Facture de Vente'),
    ('PURCHASE_INVOICE',   'FA',  'Facture d''Achat'),
    ('CREDIT_NOTE',        'AV',  'Avoir'),
    ('CUSTOMER_RETURN',    'RC',  'Retour Client'),
    ('SUPPLIER_RETURN',    'RF',  'Retour Fournisseur'),
    ('CORRECTIVE_INVOICE', 'FR',  'Facture Rectificative')
  ) AS v (code, prefix, name)
 WHERE NOT EXISTS (SELECT 1 FROM document_types t WHERE t.code = v.code)
ON CONFLICT (code) DO NOTHING;
