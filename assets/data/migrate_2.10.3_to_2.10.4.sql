-- 2.10.3 -> 2.10.4: document numbers unique per kind, taken from one counter
-- per kind and year; the money-movement flag kept with the document.
-- Safe to run again.

-- Guarded so that the script also runs on a database that has no document
-- tables yet.
DO $$
BEGIN
    IF to_regclass('documents') IS NULL THEN
        RETURN;
    END IF;

    ALTER TABLE documents ADD COLUMN IF NOT EXISTS money_movement BOOLEAN NOT NULL DEFAULT TRUE;

    -- Numbers made before the counter could repeat: every later copy of a
    -- number gets its id appended, so the first document keeps the number
    -- it printed.
    UPDATE documents d
       SET document_number = d.document_number || '-' || d.id::text
     WHERE d.document_number <> ''
       AND EXISTS (SELECT 1 FROM documents o
                    WHERE o.document_type_id = d.document_type_id
                      AND o.document_number = d.document_number
                      AND o.id < d.id);

    CREATE UNIQUE INDEX IF NOT EXISTS documents_type_number_key
        ON documents (document_type_id, document_number)
     WHERE document_number <> '';
END
$$;

-- The next number of a kind for a year (and warehouse), taken under the row
-- lock of its counter: the caller's transaction holds the counter until it
-- ends, so two sessions never draw the same value. A number already held by
-- a document of the kind (typed by hand or from before the counter) is
-- skipped.
CREATE OR REPLACE FUNCTION take_document_number(p_type_id INTEGER, p_prefix TEXT, p_year INTEGER,
                                                p_warehouse INTEGER)
RETURNS TEXT
LANGUAGE plpgsql
AS $$
DECLARE
    next_value INTEGER;
    candidate  TEXT;
BEGIN
    LOOP
        INSERT INTO document_numbering (document_type_id, fiscal_year, warehouse_id, prefix, last_number)
        VALUES (p_type_id, p_year, p_warehouse, p_prefix, 1)
        ON CONFLICT ON CONSTRAINT document_numbering_type_year_warehouse_key
        DO UPDATE SET last_number = document_numbering.last_number + 1, updated_at = CURRENT_TIMESTAMP
        RETURNING last_number INTO next_value;
        candidate := p_prefix || '-' || p_year::text
                     || CASE WHEN p_warehouse IS NULL THEN '' ELSE '-W' || p_warehouse::text END
                     || '-' || CASE WHEN next_value < 100000 THEN lpad(next_value::text, 5, '0')
                                    ELSE next_value::text END;
        EXIT WHEN NOT EXISTS (SELECT 1 FROM documents
                               WHERE document_type_id = p_type_id AND document_number = candidate);
    END LOOP;
    RETURN candidate;
END
$$;
