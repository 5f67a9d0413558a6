-- 2.9.6 -> 2.9.7: the store total follows each warehouse change by a
-- relative update instead of a new sum, so that two warehouses of one
-- product changed at the same time no longer leave a wrong total. Safe to
-- run again: the function and the trigger are replaced, and the totals that
-- drifted under the former trigger are set back to the sum of their
-- warehouse rows (a product without any warehouse row keeps its total).

CREATE OR REPLACE FUNCTION update_total_stock() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        IF COALESCE(NEW.quantity, 0) <> 0 THEN
            UPDATE products SET stock_quantity = COALESCE(stock_quantity, 0) + NEW.quantity
             WHERE id = NEW.product_id;
        END IF;
    ELSIF TG_OP = 'DELETE' THEN
        IF COALESCE(OLD.quantity, 0) <> 0 THEN
            UPDATE products SET stock_quantity = COALESCE(stock_quantity, 0) - OLD.quantity
             WHERE id = OLD.product_id;
        END IF;
    ELSIF NEW.product_id IS DISTINCT FROM OLD.product_id THEN
        UPDATE products SET stock_quantity = COALESCE(stock_quantity, 0) - COALESCE(OLD.quantity, 0)
         WHERE id = OLD.product_id;
        UPDATE products SET stock_quantity = COALESCE(stock_quantity, 0) + COALESCE(NEW.quantity, 0)
         WHERE id = NEW.product_id;
    ELSIF NEW.quantity IS DISTINCT FROM OLD.quantity THEN
        UPDATE products
           SET stock_quantity = COALESCE(stock_quantity, 0) + (COALESCE(NEW.quantity, 0) - COALESCE(OLD.quantity, 0))
         WHERE id = NEW.product_id;
    END IF;
    RETURN NULL;
END;
$$;

CREATE OR REPLACE TRIGGER trg_update_total_stock
    AFTER INSERT OR UPDATE OR DELETE ON product_depot_stock
    FOR EACH ROW EXECUTE FUNCTION update_total_stock();

UPDATE products p
   SET stock_quantity = s.total
  FROM (SELECT product_id, COALESCE(SUM(quantity), 0) AS total
          FROM product_depot_stock
         GROUP BY product_id) s
 WHERE p.id = s.product_id
   AND p.stock_quantity IS DISTINCT FROM s.total;
