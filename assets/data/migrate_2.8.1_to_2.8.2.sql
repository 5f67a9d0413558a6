-- 2.8.1 -> 2.8.2: supplier ledger (payments and balance adjustments) and its
-- two functions. Safe to run again.

-- A supplier that has ledger rows cannot be deleted.
CREATE TABLE IF NOT EXISTS fournisseur_transactions (
    id                    SERIAL PRIMARY KEY,
    fournisseur_id        INTEGER NOT NULL REFERENCES fournisseurs(id),
    type                  TEXT NOT NULL,
    amount                DOUBLE PRECISION NOT NULL,
    payment_method        TEXT,
    check_number          TEXT,
    bank_reference        TEXT,
    note                  TEXT,
    reference_document_id INTEGER,
    created_at            TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP,
    is_cancelled          BOOLEAN NOT NULL DEFAULT FALSE,
    created_by            INTEGER
);

CREATE INDEX IF NOT EXISTS idx_fournisseur_transactions_fournisseur_created
    ON fournisseur_transactions (fournisseur_id, created_at DESC);

-- Figures of one supplier; no row when the supplier does not exist.
-- Purchases are the supplier's non-cancelled "achat" transactions; payments
-- and adjustments come from the ledger. No figure is ever NULL.
CREATE OR REPLACE FUNCTION get_fournisseur_statistics(p_fournisseur_id integer)
RETURNS TABLE (
    total_purchases       double precision,
    total_payments        double precision,
    total_adjustments     double precision,
    transaction_count     integer,
    last_transaction_date timestamp without time zone,
    current_balance       double precision,
    current_debt          double precision,
    payment_rate          double precision
)
LANGUAGE sql STABLE AS $$
    WITH purchases AS (
        SELECT COALESCE(SUM(t.total_amount), 0)::double precision AS amount
          FROM transactions t
         WHERE t.fournisseur_id = p_fournisseur_id
           AND t.transaction_type = 'achat'
           AND COALESCE(t.status, '') <> 'cancelled'
    ),
    ledger AS (
        SELECT COALESCE(SUM(l.amount) FILTER (WHERE l.type = 'payment'), 0)::double precision AS payments,
               COALESCE(SUM(l.amount) FILTER (WHERE l.type = 'adjustment'), 0)::double precision AS adjustments,
               COUNT(*)::integer AS movements,
               MAX(l.created_at) AS last_date
          FROM fournisseur_transactions l
         WHERE l.fournisseur_id = p_fournisseur_id
           AND NOT l.is_cancelled
    )
    SELECT p.amount,
           l.payments,
           l.adjustments,
           l.movements,
           l.last_date,
           COALESCE(f.balance, 0)::double precision,
           COALESCE(f.debt, 0)::double precision,
           CASE WHEN p.amount > 0 THEN l.payments / p.amount * 100 ELSE 0 END::double precision
      FROM fournisseurs f
     CROSS JOIN purchases p
     CROSS JOIN ledger l
     WHERE f.id = p_fournisseur_id
$$;

-- Records a payment to a supplier: one ledger row of type "payment", the
-- amount added to the balance and taken off the debt. Returns the row's id.
CREATE OR REPLACE FUNCTION record_fournisseur_payment(
    p_fournisseur_id integer,
    p_amount         double precision,
    p_payment_method text,
    p_note           text,
    p_user_id        integer,
    p_check_number   text,
    p_bank_reference text
) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_id integer;
BEGIN
    INSERT INTO fournisseur_transactions
        (fournisseur_id, type, amount, payment_method, check_number, bank_reference, note, created_by)
    VALUES
        (p_fournisseur_id, 'payment', p_amount, p_payment_method, p_check_number, p_bank_reference, p_note, p_user_id)
    RETURNING id INTO v_id;

    UPDATE fournisseurs
       SET balance = COALESCE(balance, 0) + p_amount,
           debt    = COALESCE(debt, 0) - p_amount
     WHERE id = p_fournisseur_id;

    RETURN v_id;
END;
$$;
