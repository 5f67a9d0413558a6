/*
 * Tests ProductImportController, from reading a CSV file to the rows it stores. The fixture writes
 * each CSV text to a new file in a temporary directory and builds CsvImportOptions that map each
 * key to the column at the same position, with default category and prices. The tests cover
 * title-casing, preview, field parsing and category matching, batched storage with progress
 * reports and cancellation, per-row failures reported with their physical line numbers,
 * re-imports, and two imports running at once.
 */
#include "features/product/controllers/product_import_controller.h"
#include "catalogue_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <thread>

namespace {

// Column n in the header must hold key n, because the index is given explicitly. Each mapping is
// optional and has no default value.
QList<ColumnMapping> mappings(const QStringList& keys)
{
    QList<ColumnMapping> out;
    for (int n = 0; n < keys.size(); ++n) out << ColumnMapping{keys.at(n), keys.at(n), false, std::nullopt, n};
    return out;
}

}  // namespace

TEST(ProductImport, TitleCase)
{
    // Underscores, hyphens and repeated blanks become single spaces. Each word is capitalised with
    // the rest lowercased, accented letters included.
    EXPECT_EQ(ProductImportController::toTitleCase("fruits_et-LÉGUMES  frais"), "Fruits Et Légumes Frais");
}

class ProductImportTest : public CatalogueTest
{
protected:
    QString write(const QByteArray& text)
    {
        // The counter gives every call its own file, so paths returned earlier stay valid within a
        // test.
        const QString path = dir.filePath(QString("import_%1.csv").arg(++files));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    CsvImportOptions options(const QString& path, const QStringList& keys)
    {
        CsvImportOptions o;
        o.path = path;
        o.mappings = mappings(keys);
        o.defaultCategoryId = 1;
        // These defaults replace missing or unparsable prices; the selling price of 9 is checked
        // when "1 200,00" is rejected.
        o.defaultPurchasePrice = 5;
        o.defaultSellingPrice = 9;
        return o;
    }

    QTemporaryDir dir;
    int files = 0;
    ProductImportController importer;
};

TEST_F(ProductImportTest, PreviewAndMissingFiles)
{
    QByteArray text = " Nom ; Code \n";
    for (int n = 0; n < 24; ++n) text += QByteArray("p") + QByteArray::number(n) + ";" + QByteArray::number(n) + "\n";
    const CsvPreviewResult preview = ProductImportController::previewCsv(write(text));
    // Header cells are trimmed. Of the 24 data rows only the first 10 are previewed, and the
    // semicolon is detected as delimiter.
    EXPECT_EQ(preview.headers, QStringList({"Nom", "Code"}));
    EXPECT_EQ(preview.rows.size(), 10);
    EXPECT_EQ(preview.rows.first(), QStringList({"p0", "0"}));
    EXPECT_EQ(preview.delimiter, QChar(';'));
    try {
        ProductImportController::previewCsv("/nowhere.csv");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Fichier introuvable : /nowhere.csv");
    }
    EXPECT_THROW(importer.importFromUserCsv(options("/nowhere.csv", {"name"})), std::runtime_error);
    // A byte that is not valid UTF-8 makes the file unreadable as a whole.
    EXPECT_THROW(ProductImportController::previewCsv(write("caf\xe9\n")), std::runtime_error);

    QList<ImportProgress> reports;
    importer.importFromUserCsv(options(write("name\n"), {"name"}), [&](const ImportProgress& p) {
        reports << p;
        return true;
    });
    // A header-only file still produces one final report, with a total of 0.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().total, 0);
    EXPECT_EQ(reports.first().inserted, 0);
}

TEST_F(ProductImportTest, RowsFieldsAndCategories)
{
    const qint64 depot = insertDepot("Main");
    const qint64 drinks = sql("INSERT INTO categories (name) VALUES ('Boissons') RETURNING id").scalar().toLongLong();
    // An existing product holding barcode DUP makes the "Vieux" row a duplicate.
    sql("INSERT INTO products (name, barcode, category_id) VALUES ('Old', 'DUP', 1)");
    const QByteArray text =
        "name,barcode,purchase_price,selling_price,tax_rate,category,stock_quantity,unit_type\n"
        "Eau,100,100,150,19,boissons,3,\n"
        ",200,1,1,0,,,\n"
        "Vieux,DUP,1,1,0,,,\n"
        "Jus,300,\"12,50\",\"1 200,00\",0,fresh_fruit,2,kg\n"
        "Jus bis,300,1,1,0,,,\n"
        "Pomme,,0,10,0,Fresh Fruit,,\n"
        "Poire,,0,10,0,FRESH-fruit,,\n";
    CsvImportOptions o = options(write(text), {"name", "barcode", "purchase_price", "selling_price", "tax_rate",
                                               "category", "stock_quantity", "unit_type"});
    o.createMissingCategories = true;
    // A mapping with index −1 reads no column and always supplies its default value, here the
    // brand "Sans marque".
    o.mappings << ColumnMapping{"brand", "Marque", false, QString("Sans marque"), -1};
    const ImportProgress result = importer.importFromUserCsv(o);
    EXPECT_EQ(result.processed, 7);
    EXPECT_EQ(result.inserted, 4);
    // The three skipped rows are the one without a name, DUP, and "Jus bis", which repeats barcode
    // 300 from earlier in the same file.
    EXPECT_EQ(result.skipped, 3);
    EXPECT_EQ(result.failed, 0);

    const QVariantMap eau = sql("SELECT * FROM products WHERE barcode = '100'").first();
    // Computed prices: 150 × 1.19 = 178.5 including tax, and a margin of 150 − 100 = 50, which is
    // 50% of the purchase price.
    EXPECT_EQ(eau["ttc_price"].toDouble(), 178.5);
    EXPECT_EQ(eau["margin_amount"].toDouble(), 50);
    EXPECT_EQ(eau["margin_percentage"].toDouble(), 50);
    EXPECT_EQ(eau["unit_type"].toString(), "piece");
    EXPECT_EQ(eau["brand"].toString(), "Sans marque");
    EXPECT_EQ(eau["reference"].toString().size(), 17);
    EXPECT_EQ(eau["stock_quantity"].toDouble(), 3);
    EXPECT_EQ(depotStock(eau["id"].toLongLong(), depot), 3);
    EXPECT_EQ(eau["category_id"].toLongLong(), drinks) << "matched title-cased";

    const QVariantMap jus = sql("SELECT * FROM products WHERE barcode = '300'").first();
    EXPECT_EQ(jus["purchase_price"].toDouble(), 12.5);
    // "12,50" reads as 12.5 with a decimal comma. "1 200,00" is rejected because of the blank, so
    // the default 9 applies.
    EXPECT_EQ(jus["selling_price"].toDouble(), 9) << "a thousands blank is not a number";
    EXPECT_EQ(jus["unit_type"].toString(), "kg");
    // fresh_fruit, Fresh Fruit and FRESH-fruit all title-case to "Fresh Fruit". Exactly one
    // category is created for them.
    const auto fresh = sql("SELECT id, name, description FROM categories WHERE name = 'Fresh Fruit'").rows;
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_EQ(fresh[0]["description"].toString(), "Importé automatiquement");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM products WHERE category_id = @c", {{"c", fresh[0]["id"]}}).scalar().toInt(), 3);
    // Both rows without a barcode, Pomme and Poire, get a generated AUTO- code.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM products WHERE barcode LIKE 'AUTO-%'").scalar().toInt(), 2);
}

TEST_F(ProductImportTest, ALargeFileReportsProgressAndStoresEachRowWhole)
{
    const qint64 depot = insertDepot("Main");
    // Rows 50 and 60, in the middle of the first batch, end in a stock row
    // that the database refuses.
    sql("CREATE OR REPLACE FUNCTION refuse_stock() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN IF NEW.quantity = 13 THEN RAISE EXCEPTION 'unlucky opening stock'; END IF; RETURN NEW; END; $$");
    sql("CREATE TRIGGER trg_refuse_stock BEFORE INSERT ON product_depot_stock FOR EACH ROW "
        "EXECUTE FUNCTION refuse_stock()");
    QByteArray text = "name\tbarcode\tstock_quantity\n";
    for (int n = 0; n < 1234; ++n) {
        const QByteArray stock = (n == 50 || n == 60) ? "13" : "2";
        const QByteArray name = n == 7 ? "" : "Produit " + QByteArray::number(n);
        text += name + "\tB" + QByteArray::number(n % 1200) + "\t" + stock + "\n";
    }
    QList<ImportProgress> reports;
    const ImportProgress result = importer.importFromUserCsv(
        options(write(text), {"name", "barcode", "stock_quantity"}), [&](const ImportProgress& p) {
            reports << p;
            return true;
        });
    sql("DROP TRIGGER trg_refuse_stock ON product_depot_stock");

    EXPECT_EQ(result.total, 1234);
    EXPECT_EQ(result.processed, 1234);
    // 34 rows are skipped: the nameless one plus 33 of the 34 repeated barcodes.
    EXPECT_EQ(result.skipped, 1 + 33) << "a row without name and the repeated barcodes (B7 came back)";
    EXPECT_EQ(result.failed, 2);
    ASSERT_EQ(result.errors.size(), 2);
    EXPECT_EQ(result.errors[0].line, 52);
    EXPECT_EQ(result.errors[1].line, 62);
    EXPECT_TRUE(result.errors[0].message.contains("unlucky opening stock")) << result.errors[0].message.toStdString();
    EXPECT_EQ(result.inserted, 1234 - 34 - 2);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM products").scalar().toInt(), result.inserted);
    EXPECT_TRUE(sql("SELECT 1 FROM products WHERE barcode IN ('B50', 'B60')").isEmpty())
        << "a failed row leaves no product behind";
    EXPECT_FALSE(sql("SELECT 1 FROM products WHERE barcode IN ('B49', 'B51', 'B61')").isEmpty())
        << "its neighbours in the batch are stored";
    EXPECT_EQ(sql("SELECT COUNT(*) FROM product_depot_stock WHERE depot_id = @d", {{"d", depot}}).scalar().toInt(),
              result.inserted);
    // Each stored product has stock 2; the refused 13s are absent from both tables.
    EXPECT_EQ(sql("SELECT SUM(stock_quantity) FROM products").scalar().toDouble(), 2.0 * result.inserted);
    EXPECT_EQ(sql("SELECT string_agg(name, ',' ORDER BY id) FROM (SELECT id, name FROM products ORDER BY id LIMIT 3) f")
                  .scalar().toString(), "Produit 0,Produit 1,Produit 2") << "stored in file order";

    // Every 100 examined rows, then the final report (the last rows were refused,
    // so no report at 1234 before it).
    QList<int> processed;
    for (const ImportProgress& p : reports) processed << p.processed;
    QList<int> expected;
    for (int n = 100; n <= 1200; n += 100) expected << n;
    expected << 1234;
    EXPECT_EQ(processed, expected);
    // At 500 examined rows nothing is stored yet. By 600 the first batch is flushed, holding 498
    // stored rows.
    EXPECT_EQ(reports.at(4).inserted, 0);
    EXPECT_EQ(reports.at(5).inserted, 498) << "the first batch of 500 (two failed) is stored by then";
    EXPECT_FALSE(reports.last().currentProduct.has_value());
    EXPECT_EQ(reports.last().inserted, result.inserted);
    EXPECT_EQ(reports.at(reports.size() - 2).currentProduct.value_or(""), "Produit 1199");

    // Stopping at a report keeps only the rows flushed before.
    sql("TRUNCATE products CASCADE");
    int calls = 0;
    // Returning false at the sixth report, after 600 rows with the trigger gone, stops the import.
    // Only the first flushed batch remains.
    importer.importFromUserCsv(options(write(text), {"name", "barcode", "stock_quantity"}),
                               [&](const ImportProgress&) { return ++calls < 6; });
    EXPECT_EQ(sql("SELECT COUNT(*) FROM products").scalar().toInt(), 500);
}

TEST_F(ProductImportTest, MalformedAndInvalidRowsFailAloneWithTheirLines)
{
    insertDepot("Main");
    const qint64 categoriesBefore = sql("SELECT COUNT(*) FROM categories").scalar().toLongLong();
    QByteArray text = "name,barcode,purchase_price,selling_price,stock_quantity,tax_rate,category,description\n"
                      "Eau,1,10,15,2,0,,\"deux\nlignes\"\n";                  // lines 2-3: a quoted line end
    // Each row is refused for one cause: a non-finite or overflowing number, a negative stock, a
    // NUL byte, or a stray quote.
    const QList<QByteArray> refused = {
        "Nan,2,nan,15,1,0,Neuve,",  "Nan2,3,10,NaN,1,0,,",       "Nan3,4,10,15,-nan,0,,",
        "Inf,5,inf,15,1,0,,",       "Inf2,6,10,+INF,1,0,,",      "Inf3,7,10,15,1,Infinity,,",
        "Inf4,8,-infinity,15,1,0,,", "Big,9,1e999,15,1,0,,",     "Big2,10,1e308,1e308,1,1e308,,",
        "Neg,11,10,15,-2,0,,",      "Neg2,12,10,15,\"-0,5\",0,,",
        QByteArray("Nul,13,10,15,1,0,,a") + '\0' + "b",          QByteArray("Nul") + '\0' + ",14,1,1,1,0,,",
        "Sel,15,\"1,2,1,0,,",   // a stray quote, closed by the next row's opening one
    };
    for (const QByteArray& line : refused) text += line + "\n";
    text += "Riz,16,1,2,3,0,,\"grain \"\"long\"\"\"\n"   // line 18 stays a row of its own
            "Pomme,17,1,2,3,0,,\n"
            "Poire,18,\"1,5\",2,3,0,,ok\n"
            "Lait,19,1,2,1,0,,\"1 litre\n"               // line 21: a quote left open to the end of the file
            "Figue,20,1,2,3,0,,\n";
    CsvImportOptions o = options(write(text), {"name", "barcode", "purchase_price", "selling_price", "stock_quantity",
                                               "tax_rate", "category", "description"});
    o.createMissingCategories = true;
    const ImportProgress result = importer.importFromUserCsv(o);

    // 20 rows in all: Eau, the 14 refused ones and the five that follow.
    EXPECT_EQ(result.total, 1 + 14 + 5);
    EXPECT_EQ(result.processed, result.total);
    EXPECT_EQ(result.failed, 15);
    EXPECT_EQ(result.skipped, 0);
    EXPECT_EQ(result.inserted, 5);
    QList<qint64> lines;
    for (const ImportRowError& e : result.errors) lines << e.line;
    QList<qint64> expected;
    for (qint64 n = 4; n <= 17; ++n) expected << n;
    expected << 21;
    EXPECT_EQ(lines, expected);
    auto message = [&](qint64 line) {
        for (const ImportRowError& e : result.errors)
            if (e.line == line) return e.message;
        return QString();
    };
    EXPECT_EQ(message(4), "Line 4: \"purchase_price\" is not a finite number: nan");
    EXPECT_EQ(message(13), "Line 13: \"stock_quantity\" is negative: -2");
    EXPECT_TRUE(message(15).contains("NUL")) << message(15).toStdString();
    EXPECT_TRUE(message(17).contains("closing quote")) << message(17).toStdString();
    EXPECT_TRUE(message(21).contains("Unterminated quote")) << message(21).toStdString();

    EXPECT_EQ(sql("SELECT string_agg(name, ',' ORDER BY id) FROM products").scalar().toString(), "Eau,Riz,Pomme,Poire,Figue");
    EXPECT_EQ(sql("SELECT description FROM products WHERE name = 'Eau'").scalar().toString(), "deux\nlignes");
    EXPECT_EQ(sql("SELECT description FROM products WHERE name = 'Riz'").scalar().toString(), "grain \"long\"");
    EXPECT_EQ(sql("SELECT purchase_price FROM products WHERE name = 'Poire'").scalar().toDouble(), 1.5);
    // "Neuve" appears only in a refused row, so missing categories are created only for rows that
    // pass.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM categories").scalar().toLongLong(), categoriesBefore)
        << "a refused row creates no category";
}

TEST_F(ProductImportTest, ReimportSkipsKnownBarcodesAndStoresRowsWithoutOneAgain)
{
    // No active warehouse: products keep their store total, without a stock row.
    insertDepot("Closed", false);
    const auto keys = QStringList{"name", "barcode", "selling_price", "stock_quantity"};
    const ImportProgress first =
        importer.importFromUserCsv(options(write("name,barcode,selling_price,stock_quantity\n"
                                                 "Eau,100,15,4\nJus,200,20,1\nVrac,,3,7\n"), keys));
    EXPECT_EQ(first.inserted, 3);
    const ImportProgress second =
        importer.importFromUserCsv(options(write("name,barcode,selling_price,stock_quantity\n"
                                                 "Eau,100,99,9\nJus,200,20,1\nVrac,,3,7\n"), keys));
    EXPECT_EQ(second.inserted, 1);
    EXPECT_EQ(second.skipped, 2);
    EXPECT_EQ(second.failed, 0);
    // A known barcode is skipped, not updated, so the price stays 15 and the stock 4.
    EXPECT_EQ(sql("SELECT selling_price FROM products WHERE barcode = '100'").scalar().toDouble(), 15)
        << "a known barcode is not updated";
    EXPECT_EQ(sql("SELECT COUNT(DISTINCT barcode) FROM products WHERE name = 'Vrac'").scalar().toInt(), 2)
        << "a row without barcode is stored again under a new generated one";
    EXPECT_EQ(sql("SELECT stock_quantity FROM products WHERE barcode = '100'").scalar().toDouble(), 4);
    EXPECT_TRUE(sql("SELECT 1 FROM product_depot_stock").isEmpty());
}

TEST_F(ProductImportTest, TwoImportsAtOnceStoreEachBarcodeOnce)
{
    const qint64 depot = insertDepot("Main");
    QByteArray text = "name;barcode;stock_quantity\n";
    // 3000 distinct barcodes, imported by two threads at once.
    for (int n = 0; n < 3000; ++n) text += "P" + QByteArray::number(n) + ";C" + QByteArray::number(n) + ";1\n";
    const CsvImportOptions o = options(write(text), {"name", "barcode", "stock_quantity"});
    ImportProgress results[2];
    std::thread sides[2];
    for (int k = 0; k < 2; ++k) {
        sides[k] = std::thread([&, k] {
            // Each worker thread has its own connection.
            try {
                results[k] = ProductImportController().importFromUserCsv(o);
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
        });
    }
    for (std::thread& side : sides) side.join();
    // Between the two imports each barcode is inserted once and skipped once, and the stock rows
    // add up to exactly one per product.
    EXPECT_EQ(results[0].inserted + results[1].inserted, 3000);
    EXPECT_EQ(results[0].skipped + results[1].skipped, 3000);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM products").scalar().toInt(), 3000);
    EXPECT_EQ(sql("SELECT COUNT(DISTINCT barcode) FROM products").scalar().toInt(), 3000);
    EXPECT_EQ(sql("SELECT SUM(quantity) FROM product_depot_stock WHERE depot_id = @d", {{"d", depot}})
                  .scalar().toDouble(), 3000);
}
