-- 2.10.2 -> 2.10.3: balance adjustments of clients and suppliers keep their
-- signed amount, their reason and the user who made them. Safe to run again.

-- The client's balance adjustments: each one added to clients.balance in
-- the same database transaction.
CREATE TABLE IF NOT EXISTS client_balance_adjustments (
    id         SERIAL PRIMARY KEY,
    client_id  INTEGER NOT NULL REFERENCES clients(id) ON DELETE CASCADE,
    amount     DOUBLE PRECISION NOT NULL,
    reason     TEXT NOT NULL,
    user_id    INTEGER,
    created_at TIMESTAMP WITHOUT TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX IF NOT EXISTS idx_client_balance_adjustments_client_created
    ON client_balance_adjustments (client_id, created_at DESC);

CREATE INDEX IF NOT EXISTS idx_transactions_original_transaction_id
    ON transactions (original_transaction_id) WHERE original_transaction_id IS NOT NULL;

-- The supplier ledger comes with 2.8.2; on a database without it the rest
-- waits for the repair check to run this script again.
DO $migrate$
BEGIN
    IF to_regclass('public.fournisseur_transactions') IS NULL THEN
        RETURN;
    END IF;

    -- A supplier adjustment's "amount" stays its size (readers of the ledger
    -- rely on it); the signed amount tells its direction. Rows written before
    -- this version have none.
    ALTER TABLE fournisseur_transactions ADD COLUMN IF NOT EXISTS signed_amount DOUBLE PRECISION;

    -- The adjustments total is the signed sum (older rows count by their size).
    EXECUTE $fn$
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
LANGUAGE sql STABLE AS $body$
    WITH purchases AS (
        SELECT COALESCE(SUM(t.total_amount), 0)::double precision AS amount
          FROM transactions t
         WHERE t.fournisseur_id = p_fournisseur_id
           AND t.transaction_type = 'achat'
           AND COALESCE(t.status, '') <> 'cancelled'
    ),
    ledger AS (
        SELECT COALESCE(SUM(l.amount) FILTER (WHERE l.type = 'payment'), 0)::double precision AS payments,
               COALESCE(SUM(COALESCE(l.signed_amount, l.amount)) FILTER (WHERE l.type = 'adjustment'), 0)::double precision
                   AS adjustments,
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
$body$
$fn$;
END
$migrate$;
