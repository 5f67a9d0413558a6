-- 2.9.8 -> 2.9.9: single-row stock writes in one round trip, and bulk
-- imports without a second write of every new product row. Safe to run
-- again: every object is replaced.
--
-- A writer that keeps products.stock_quantity itself for the rows it
-- changes (a transfer, whose total does not move; an import, which stores
-- each new product with its total) says so for its own transaction with
--   SELECT set_config('quillmark.stock_totals', 'kept', true)
-- and the total's trigger then stays out of the way until the setting is
-- cleared or the transaction ends. Every other writer is unaffected.

CREATE OR REPLACE TRIGGER trg_update_total_stock
    AFTER INSERT OR UPDATE OR DELETE ON product_depot_stock
    FOR EACH ROW
    WHEN (current_setting('quillmark.stock_totals', true) IS DISTINCT FROM 'kept')
    EXECUTE FUNCTION update_total_stock();

-- The product of the values, 1 for none (the factor of several packaging
-- levels taken together).
CREATE OR REPLACE AGGREGATE stock_factor_product(double precision) (
    SFUNC = float8mul,
    STYPE = double precision,
    INITCOND = '1'
);

-- A quantity counted in packaging level p_level as base pieces: a weighed
-- product keeps it as it is; any other is multiplied by the factors of its
-- first p_level levels in level order (a missing factor counts as 1).
CREATE OR REPLACE FUNCTION stock_pieces(p_product bigint, p_weighted boolean, p_level integer,
                                        p_quantity double precision)
RETURNS double precision
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN p_weighted OR p_level <= 0 THEN p_quantity
                ELSE p_quantity * COALESCE((SELECT stock_factor_product(COALESCE(f.quantity_per_group, 1))
                                              FROM (SELECT l.quantity_per_group FROM collisage_levels l
                                                     WHERE l.product_id = p_product
                                                     ORDER BY l.level LIMIT p_level) f), 1)
           END
$$;

-- Adds p_quantity (counted in p_level) to one warehouse's stock, or removes
-- it when p_removal, and records the change. The result may not fall below
-- 0: then nothing is written and o_outcome is 'insufficient' with the
-- quantity the change would have left. 'no_product' when the product does
-- not exist, 'done' otherwise. The product row is taken first, like every
-- stock write does.
CREATE OR REPLACE FUNCTION adjust_depot_stock(p_product bigint, p_depot bigint, p_quantity double precision,
                                              p_level integer, p_removal boolean, p_change_type text,
                                              p_description text, p_change_date timestamp,
                                              OUT o_outcome text, OUT o_quantity double precision,
                                              OUT o_history_id integer)
LANGUAGE plpgsql AS $$
DECLARE
    v_change double precision;
BEGIN
    SELECT stock_pieces(p.id, p.is_weighted, p_level, p_quantity) INTO v_change
      FROM products p WHERE p.id = p_product FOR NO KEY UPDATE;
    IF NOT FOUND THEN
        o_outcome := 'no_product';
        RETURN;
    END IF;
    IF p_removal THEN v_change := -v_change; END IF;

    IF v_change >= 0 THEN
        INSERT INTO product_depot_stock AS s (product_id, depot_id, quantity)
        VALUES (p_product, p_depot, v_change)
        ON CONFLICT (product_id, depot_id) DO UPDATE SET quantity = s.quantity + EXCLUDED.quantity
         WHERE s.quantity + EXCLUDED.quantity >= 0
        RETURNING s.quantity INTO o_quantity;
    ELSE
        UPDATE product_depot_stock s SET quantity = s.quantity + v_change
         WHERE s.product_id = p_product AND s.depot_id = p_depot AND s.quantity + v_change >= 0
        RETURNING s.quantity INTO o_quantity;
    END IF;
    IF NOT FOUND THEN
        o_outcome := 'insufficient';
        o_quantity := COALESCE((SELECT s.quantity FROM product_depot_stock s
                                 WHERE s.product_id = p_product AND s.depot_id = p_depot), 0) + v_change;
        RETURN;
    END IF;

    INSERT INTO stock_history (product_id, change_type, quantity, unit_level, description, depot_id, change_date)
    VALUES (p_product, p_change_type, v_change, p_level, p_description, p_depot, p_change_date)
    RETURNING id INTO o_history_id;
    o_outcome := 'done';
END;
$$;

-- Replaces one warehouse's stock with p_quantity (counted in p_level) and
-- records the change from the former stock (0 without a row). o_found is
-- false when the product does not exist; nothing is written then.
CREATE OR REPLACE FUNCTION set_depot_stock(p_product bigint, p_depot bigint, p_quantity double precision,
                                           p_level integer, p_description text, p_change_date timestamp,
                                           OUT o_found boolean, OUT o_history_id integer)
LANGUAGE plpgsql AS $$
DECLARE
    v_pieces double precision;
    v_previous double precision;
    v_stock double precision;
BEGIN
    SELECT stock_pieces(p.id, p.is_weighted, p_level, p_quantity) INTO v_pieces
      FROM products p WHERE p.id = p_product FOR NO KEY UPDATE;
    o_found := FOUND;
    IF NOT o_found THEN RETURN; END IF;

    SELECT s.quantity INTO v_previous FROM product_depot_stock s
     WHERE s.product_id = p_product AND s.depot_id = p_depot FOR NO KEY UPDATE;
    INSERT INTO product_depot_stock AS s (product_id, depot_id, quantity)
    VALUES (p_product, p_depot, v_pieces)
    ON CONFLICT (product_id, depot_id) DO UPDATE SET quantity = EXCLUDED.quantity
    RETURNING s.quantity INTO v_stock;

    INSERT INTO stock_history (product_id, change_type, quantity, change_date, description, unit_level, depot_id)
    VALUES (p_product, 'adjustment', v_stock - COALESCE(v_previous, 0), p_change_date, p_description, p_level,
            p_depot)
    RETURNING id INTO o_history_id;
END;
$$;

-- Moves p_quantity (counted in p_level) of a product from one warehouse to
-- another: the product row first, then both warehouse rows in id order. The
-- source gives only what it holds ('insufficient', nothing written);
-- 'no_product' when the product does not exist, 'done' otherwise. The total
-- does not move, so the trigger is kept out of the two changes; a total
-- that differs from the sum of the rows (set by hand) is set back to it.
CREATE OR REPLACE FUNCTION transfer_depot_stock(p_product bigint, p_from bigint, p_to bigint,
                                                p_quantity double precision, p_level integer, p_user bigint,
                                                p_date timestamp, p_description text,
                                                OUT o_outcome text, OUT o_transfer_id integer,
                                                OUT o_history_ids integer[])
LANGUAGE plpgsql AS $$
DECLARE
    v_pieces double precision;
    v_held double precision;
BEGIN
    SELECT stock_pieces(p.id, p.is_weighted, p_level, p_quantity) INTO v_pieces
      FROM products p WHERE p.id = p_product FOR NO KEY UPDATE;
    IF NOT FOUND THEN
        o_outcome := 'no_product';
        RETURN;
    END IF;

    SELECT l.quantity INTO v_held
      FROM (SELECT s.depot_id, s.quantity FROM product_depot_stock s
             WHERE s.product_id = p_product AND s.depot_id IN (p_from, p_to)
             ORDER BY s.depot_id FOR NO KEY UPDATE) l
     WHERE l.depot_id = p_from;
    IF v_held IS NULL OR NOT (v_held >= v_pieces) THEN
        o_outcome := 'insufficient';
        RETURN;
    END IF;

    PERFORM set_config('quillmark.stock_totals', 'kept', true);
    UPDATE product_depot_stock SET quantity = quantity - v_pieces
     WHERE product_id = p_product AND depot_id = p_from;
    INSERT INTO product_depot_stock AS s (product_id, depot_id, quantity)
    VALUES (p_product, p_to, v_pieces)
    ON CONFLICT (product_id, depot_id) DO UPDATE SET quantity = s.quantity + EXCLUDED.quantity;
    PERFORM set_config('quillmark.stock_totals', '', true);

    INSERT INTO stock_transfers (from_depot_id, to_depot_id, product_id, quantity, user_id, transfer_date)
    VALUES (p_from, p_to, p_product, v_pieces, p_user, p_date)
    RETURNING id INTO o_transfer_id;
    WITH recorded AS (
        INSERT INTO stock_history (product_id, change_type, quantity, change_date, description, unit_level, depot_id)
        VALUES (p_product, 'transfer', -v_pieces, p_date, p_description, 0, p_from),
               (p_product, 'transfer', v_pieces, p_date, p_description, 0, p_to)
        RETURNING id)
    SELECT array_agg(id ORDER BY id) INTO o_history_ids FROM recorded;

    UPDATE products p SET stock_quantity = t.total
      FROM (SELECT COALESCE(SUM(s.quantity), 0) AS total FROM product_depot_stock s
             WHERE s.product_id = p_product) t
     WHERE p.id = p_product AND p.stock_quantity IS DISTINCT FROM t.total;
    o_outcome := 'done';
END;
$$;
