-- How the document discount was typed: 'percentage' or 'amount'. The
-- percentage column always holds the equivalent percentage of the gross
-- subtotal, so totals read the same either way; the mode lets the editor
-- reopen an amount as the amount that was typed.
ALTER TABLE IF EXISTS documents
    ADD COLUMN IF NOT EXISTS discount_mode TEXT NOT NULL DEFAULT 'percentage';
