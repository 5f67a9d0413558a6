-- 2.9.3 -> 2.9.4: named terminals, the server terminal, the user logged in on
-- each terminal and the terminal session log; shared cash register switch.
-- Safe to run again.

ALTER TABLE pos_terminals ADD COLUMN IF NOT EXISTS pos_name VARCHAR(255);
ALTER TABLE pos_terminals ADD COLUMN IF NOT EXISTS is_server BOOLEAN NOT NULL DEFAULT FALSE;
ALTER TABLE pos_terminals ADD COLUMN IF NOT EXISTS current_user_id INTEGER REFERENCES utilisateurs(id) ON DELETE SET NULL;

-- A terminal without a name is named after its machine.
UPDATE pos_terminals
   SET pos_name = windows_machine_name
 WHERE pos_name IS NULL OR btrim(pos_name) = '';

-- When no terminal is the server, the oldest one becomes it.
UPDATE pos_terminals
   SET is_server = TRUE
 WHERE id = (SELECT id FROM pos_terminals ORDER BY created_at ASC, id ASC LIMIT 1)
   AND NOT EXISTS (SELECT 1 FROM pos_terminals WHERE is_server);

-- The store profile table normally exists already; the program adds its
-- remaining columns and row 1.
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

ALTER TABLE store_details ADD COLUMN IF NOT EXISTS pos_shared_cashier BOOLEAN NOT NULL DEFAULT FALSE;

CREATE TABLE IF NOT EXISTS pos_terminal_sessions (
    id        SERIAL PRIMARY KEY,
    pos_id    INTEGER NOT NULL REFERENCES pos_terminals(id) ON DELETE CASCADE,
    user_id   INTEGER NOT NULL REFERENCES utilisateurs(id) ON DELETE CASCADE,
    login_at  TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    logout_at TIMESTAMP WITHOUT TIME ZONE
);

CREATE INDEX IF NOT EXISTS idx_pos_terminal_sessions_pos_id ON pos_terminal_sessions (pos_id, login_at DESC);
CREATE INDEX IF NOT EXISTS idx_pos_terminal_sessions_user_id ON pos_terminal_sessions (user_id, login_at DESC);
CREATE INDEX IF NOT EXISTS idx_pos_terminal_sessions_open ON pos_terminal_sessions (pos_id) WHERE logout_at IS NULL;
