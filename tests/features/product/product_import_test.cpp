#include "features/product/controllers/product_import_controller.h"
#include "features/product/utils/csv_reader.h"
#include "catalogue_test_support.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QList<ColumnMapping> mappings(const QStringList& keys)
{
    QList<ColumnMapping> out;
    for (int n = 0; n < keys.size(); ++n) out << ColumnMapping{keys.at(n), keys.at(n), false, std::nullopt, n};
    return out;
}

}  // namespace

TEST(CsvReader, QuotesAndDelimiters)
{
    EXPECT_EQ(CsvReader::parse("a;\"b;c\";\"say \"\"hi\"\"\"\n1;2\n", ';'),
              (QList<QStringList>{{"a", "b;c", "say \"hi\""}, {"1", "2"}}));
    EXPECT_EQ(CsvReader::parse("\"two\nlines\",x\ny", ','), (QList<QStringList>{{"two\nlines", "x"}, {"y"}}));
    EXPECT_EQ(CsvReader::parse("0012\t a \r\n", '\t'), (QList<QStringList>{{"0012", " a \r"}}));
    EXPECT_TRUE(CsvReader::parse("", ',').isEmpty());

    EXPECT_EQ(CsvReader::detectDelimiter("\t\t\t,,,;;;"), QChar('\t'));
    EXPECT_EQ(CsvReader::detectDelimiter(",,,,;;;;"), QChar(','));
    EXPECT_EQ(CsvReader::detectDelimiter(",,,,;;;;;"), QChar(';'));
    EXPECT_EQ(CsvReader::detectDelimiter("nothing"), QChar('\t'));
    EXPECT_EQ(CsvReader::detectDelimiter(QString(1000, 'x') + ";;;"), QChar('\t'));
    EXPECT_EQ(ProductImportController::toTitleCase("fruits_et-LÉGUMES  frais"), "Fruits Et Légumes Frais");
}

class ProductImportTest : public CatalogueTest
{
protected:
    QString write(const QByteArray& text)
    {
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
    EXPECT_THROW(ProductImportController::previewCsv(write("caf\xe9\n")), std::runtime_error);

    QList<ImportProgress> reports;
    importer.importFromUserCsv(options(write("name\n"), {"name"}), [&](const ImportProgress& p) {
        reports << p;
        return true;
    });
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().total, 0);
    EXPECT_EQ(reports.first().inserted, 0);
}

TEST_F(ProductImportTest, RowsFieldsAndCategories)
{
    const qint64 depot = insertDepot("Main");
    const qint64 drinks = sql("INSERT INTO categories (name) VALUES ('Boissons') RETURNING id").scalar().toLongLong();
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
    o.mappings << ColumnMapping{"brand", "Marque", false, QString("Sans marque"), -1};
    const ImportProgress result = importer.importFromUserCsv(o);
    EXPECT_EQ(result.processed, 7);
    EXPECT_EQ(result.inserted, 4);
    EXPECT_EQ(result.skipped, 3);
    EXPECT_EQ(result.failed, 0);

    const QVariantMap eau = sql("SELECT * FROM products WHERE barcode = '100'").first();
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
    EXPECT_EQ(jus["selling_price"].toDouble(), 9) << "a thousands blank is not a number";
    EXPECT_EQ(jus["unit_type"].toString(), "kg");
    const auto fresh = sql("SELECT id, name, description FROM categories WHERE name = 'Fresh Fruit'").rows;
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_EQ(fresh[0]["description"].toString(), "Importé automatiquement");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM products WHERE category_id = @c", {{"c", fresh[0]["id"]}}).scalar().toInt(), 3);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM products WHERE barcode LIKE 'AUTO-%'").scalar().toInt(), 2);
}

TEST_F(ProductImportTest, ALargeFileReportsProgressAndStoresEachRowWhole)
{
    const qint64 depot = insertDepot("Main");
    // Rows 50 and 60 end in a stock row that the database refuses.
    sql("CREATE OR REPLACE FUNCTION refuse_stock() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN IF NEW.quantity < 0 THEN RAISE EXCEPTION 'negative opening stock'; END IF; RETURN NEW; END; $$");
    sql("CREATE TRIGGER trg_refuse_stock BEFORE INSERT ON product_depot_stock FOR EACH ROW "
        "EXECUTE FUNCTION refuse_stock()");
    QByteArray text = "name\tbarcode\tstock_quantity\n";
    for (int n = 0; n < 1234; ++n) {
        const QByteArray stock = (n == 50 || n == 60) ? "-1" : "2";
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
    EXPECT_EQ(result.skipped, 1 + 33) << "a row without name and the repeated barcodes (B7 came back)";
    EXPECT_EQ(result.failed, 2);
    EXPECT_EQ(result.inserted, 1234 - 34 - 2);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM products").scalar().toInt(), result.inserted);
    EXPECT_TRUE(sql("SELECT 1 FROM products WHERE barcode IN ('B50', 'B60')").isEmpty())
        << "a failed row leaves no product behind";
    EXPECT_EQ(sql("SELECT COUNT(*) FROM product_depot_stock WHERE depot_id = @d", {{"d", depot}}).scalar().toInt(),
              result.inserted);
    EXPECT_EQ(sql("SELECT SUM(stock_quantity) FROM products").scalar().toDouble(), 2.0 * result.inserted);

    // Every 100 examined rows, then the final report (the last rows were refused,
    // so no report at 1234 before it).
    QList<int> processed;
    for (const ImportProgress& p : reports) processed << p.processed;
    QList<int> expected;
    for (int n = 100; n <= 1200; n += 100) expected << n;
    expected << 1234;
    EXPECT_EQ(processed, expected);
    EXPECT_EQ(reports.at(4).inserted, 0);
    EXPECT_EQ(reports.at(5).inserted, 498) << "the first batch of 500 (two failed) is stored by then";
    EXPECT_FALSE(reports.last().currentProduct.has_value());
    EXPECT_EQ(reports.last().inserted, result.inserted);
    EXPECT_EQ(reports.at(reports.size() - 2).currentProduct.value_or(""), "Produit 1199");

    // Stopping at a report keeps only the rows flushed before.
    sql("TRUNCATE products CASCADE");
    int calls = 0;
    importer.importFromUserCsv(options(write(text), {"name", "barcode", "stock_quantity"}),
                               [&](const ImportProgress&) { return ++calls < 6; });
    EXPECT_EQ(sql("SELECT COUNT(*) FROM products").scalar().toInt(), 500);
}
