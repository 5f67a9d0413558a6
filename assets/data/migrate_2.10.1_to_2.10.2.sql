-- 2.10.1 -> 2.10.2: the cash ledgers and the safes.
-- An expense paid from a till is written with its cash movement in one
-- database transaction; the movement keeps the expense's id so that screens
-- and reports count the expense once. The current balance of a till is that
-- of its last row by id: an index serves that read. Safe passwords are kept
-- as salted slow hashes, which are longer than the old digests (the column
-- is TEXT already). Safe to run again.

ALTER TABLE cash_register_transactions ADD COLUMN IF NOT EXISTS depense_id INTEGER;
ALTER TABLE cash_register_transactions ALTER COLUMN description TYPE TEXT;
CREATE INDEX IF NOT EXISTS idx_cash_register_transactions_pos_id_id
    ON cash_register_transactions (pos_id, id);
CREATE INDEX IF NOT EXISTS idx_cash_register_transactions_depense
    ON cash_register_transactions (depense_id) WHERE depense_id IS NOT NULL;
SELECT setval(pg_get_serial_sequence('public.cash_register_transactions', 'id'),
              GREATEST(COALESCE((SELECT MAX(id) FROM public.cash_register_transactions), 0), 1),
              EXISTS (SELECT 1 FROM public.cash_register_transactions LIMIT 1));
