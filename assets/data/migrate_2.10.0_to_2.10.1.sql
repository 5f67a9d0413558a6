-- 2.10.0 -> 2.10.1: what a stored transaction changed, kept with it, so that
-- deleting the transaction undoes exactly that: the prepaid amounts it took
-- from or added to the client, and per line the stock it moved in base units
-- (the packaging factors may change after the sale). Indexes for the links
-- that a deletion and the receipts follow. Safe to run again.

ALTER TABLE transactions ADD COLUMN IF NOT EXISTS prepaid_credit DOUBLE PRECISION NOT NULL DEFAULT 0;
ALTER TABLE transactions ADD COLUMN IF NOT EXISTS prepaid_deduction DOUBLE PRECISION NOT NULL DEFAULT 0;

-- The signed change applied to product_depot_stock; NULL when the line moved
-- no stock (a service line, or a line stored before this version).
ALTER TABLE transaction_items ADD COLUMN IF NOT EXISTS stock_change DOUBLE PRECISION;

CREATE INDEX IF NOT EXISTS idx_transactions_original_transaction_id
    ON transactions (original_transaction_id) WHERE original_transaction_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_transactions_type_date ON transactions (transaction_type, date_time);
CREATE INDEX IF NOT EXISTS idx_service_history_transaction_id ON service_history (transaction_id);
CREATE INDEX IF NOT EXISTS idx_service_history_service_date ON service_history (service_date);

