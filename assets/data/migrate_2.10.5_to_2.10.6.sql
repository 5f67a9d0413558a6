-- The transaction history reads one page at a time, newest first, for the
-- whole store or for one client.
CREATE INDEX IF NOT EXISTS idx_transactions_history_order ON transactions (date_time DESC, id DESC);
CREATE INDEX IF NOT EXISTS idx_transactions_client_history ON transactions (client_id, date_time DESC, id DESC);
