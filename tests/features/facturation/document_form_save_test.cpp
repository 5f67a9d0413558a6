// Saving from the document editor against the real server: a document
// alone, a document with its sale or purchase, a retry after a failure, and
// two terminals linking the same document at once.
#include "core/data/transaction_controller.h"
#include "core/database/database_helper.h"
#include "features/facturation/providers/facturation_provider.h"
#include "features/facturation/providers/document_form_figures.h"
#include "features/pos/controllers/pos_controller.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QFuture>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class DocumentFormSaveTest : public DatabaseTest
{
public:
    // Runs once per suite: it builds the base test schema, then the transaction-service and
    // point-of-sale schemas that the save path writes into.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
        PosController().ensureSchema();
    }

    qint64 depot = 0, milk = 0, client = 0, supplier = 0, till = 0;

    // Drops the trigger the retry test creates, then empties every table touched and reseeds them
    // with one depot, the milk with 50 in that depot, one client, one supplier and one server
    // till. RESTART IDENTITY makes the ids start again at 1 for each test.
    void SetUp() override
    {
        sql("DROP TRIGGER IF EXISTS fail_cash ON cash_register_transactions");
        sql("TRUNCATE document_comments, document_history, document_lines, document_numbering, documents, "
            "stock_history, product_depot_stock, transaction_items, transactions, products, clients, fournisseurs, "
            "cash_register_transactions, pos_terminals, depots RESTART IDENTITY CASCADE");
        depot = sql("INSERT INTO depots (name) VALUES ('Main') RETURNING id").scalar().toLongLong();
        milk = sql("INSERT INTO products (name, category_id, purchase_price, selling_price) "
                   "VALUES ('Lait', 1, 80, 100) RETURNING id").scalar().toLongLong();
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, @d, 50)",
            {{"p", milk}, {"d", depot}});
        client = sql("INSERT INTO clients (name, debt, balance) VALUES ('Karim', 0, 0) RETURNING id")
                     .scalar().toLongLong();
        supplier = sql("INSERT INTO fournisseurs (name, debt, balance) VALUES ('Grossiste', 0, 0) RETURNING id")
                       .scalar().toLongLong();
        till = sql("INSERT INTO pos_terminals (ip_address, windows_machine_name, pos_name, is_server) "
                   "VALUES ('10.0.0.5', 'CAISSE-01', 'Caisse 1', TRUE) RETURNING id").scalar().toLongLong();
    }

    static QueryResult sql(const QString& statement, const QVariantMap& params = {})
    {
        return connection()->execute(statement, params);
    }
    static QVariant one(const QString& statement, const QVariantMap& params = {})
    {
        return sql(statement, params).scalar();
    }
    // Not filtered by depot; the only stock row is the one SetUp seeds.
    double stock() const
    {
        return one("SELECT quantity FROM product_depot_stock WHERE product_id = @p", {{"p", milk}}).toDouble();
    }

    // Builds a fresh service on each call from default-constructed repository and services.
    static DocumentService service()
    {
        return DocumentService(DocumentRepository(), WorkflowService(), ConversionService(), DocumentArchiveService());
    }

    // What the form sends for `quantity` milk at 100 for the client, paid
    // `paid` of the total (the total when none).
    FacturationProvider::FormSave sale(DocumentType type, double quantity, std::optional<double> paid) const
    {
        FacturationProvider::FormSave save;
        DocumentBase& d = save.document;
        d.documentType = type;
        d.documentDate = QDateTime::currentDateTime();
        d.partyType = PartyType::client;
        d.partyId = client;
        d.partyName = "Karim";
        DocumentLine line;
        line.productId = milk;
        line.productName = "Lait";
        line.quantity = quantity;
        line.unitPrice = 100;
        d.lines = {line};
        save.depotId = depot;
        save.withTransaction = true;
        // For 5 milk at 100 the total is 500: paid 200 gives applied 200 and remaining 300, and
        // paid 0 gives applied 0 and remaining 500, as the invoice cases below expect.
        const documentform::Figures f = documentform::compute(
            d.lines, {}, false, paid ? QString::number(*paid) : QString());
        Transaction& t = save.transaction;
        t.dateTime = QDateTime::currentDateTime();
        t.totalAmount = f.total;
        t.subtotal = f.subtotal;
        t.paymentMethod = "cash";
        t.customerInfo = "Karim";
        // The transaction is completed only when nothing remains owed; otherwise it stays pending.
        t.status = f.remaining == 0 ? "completed" : "pending";
        t.clientId = client;
        t.transactionType = "vente";
        t.amountPaid = f.applied;
        t.debt = f.remaining;
        t.depotId = depot;
        // The line total is quantity × 100, e.g. 500 for five.
        TransactionItem item(0, 0, quantity, 100, quantity * 100, 0);
        item.productId = milk;
        save.items = {item};
        // In the cases below this gives paid when nothing remains and partiallyPaid otherwise.
        save.linkedStatus = documentform::statusAfterTransaction(type, f.remaining);
        // A cash entry, and with it a till, is attached only when something was paid, so with 0
        // paid save.cash stays empty.
        if (f.applied > 0) {
            CashTransaction cash;
            cash.userId = 1;
            cash.transactionType = "sale";
            cash.amount = f.applied;
            cash.transactionDate = QDateTime::currentDateTime();
            save.cash = cash;
            save.cashDescriptionPrefix = "Document Facture No:";
            save.cashDescriptionParty = ", Client: Karim";
            save.posId = till;
        }
        return save;
    }

    static const FacturationProvider::FormOutcome& run(FacturationProvider& provider,
                                                       const FacturationProvider::FormSave& save)
    {
        // Starts the save and polls for up to 20 seconds until the future has finished and the
        // provider is no longer loading, then returns the provider's last outcome by reference.
        // The retry test copies its first outcome by value before it runs again.
        QFuture<void> done = provider.saveFromForm(save);
        EXPECT_TRUE(waitFor([&] { return done.isFinished() && !provider.isLoading(); }, 20000));
        return provider.lastFormOutcome();
    }
};

}  // namespace

TEST_F(DocumentFormSaveTest, AQuoteAloneIsNumberedAndMovesNothing)
{
    FacturationProvider provider(service());
    FacturationProvider::FormSave save = sale(DocumentType::quote, 3, std::nullopt);
    // With the transaction switched off only the document is written, so there is no transaction
    // and the stock stays at 50.
    save.withTransaction = false;
    const auto& outcome = run(provider, save);
    ASSERT_FALSE(outcome.failure) << outcome.failure->toStdString();
    ASSERT_TRUE(outcome.stored && outcome.stored->id);
    // Quotes are numbered with a DEV- prefix.
    EXPECT_TRUE(outcome.stored->documentNumber.startsWith("DEV-")) << outcome.stored->documentNumber.toStdString();
    EXPECT_FALSE(outcome.transactionId);
    EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 0);
    EXPECT_DOUBLE_EQ(stock(), 50);
    EXPECT_EQ(provider.documents().size(), 1);
}

TEST_F(DocumentFormSaveTest, AnInvoiceWithItsSaleMovesStockDebtAndCashAndIsLinkedAtOnce)
{
    struct Case
    {
        const char* name;
        std::optional<double> paid;
        bool moveStock;
        double stockAfter, debt, cash;
        DocumentStatus status;
    } cases[] = {
        {"paid in full", std::nullopt, true, 45, 0, 500, DocumentStatus::paid},
        {"part paid", 200.0, true, 45, 300, 200, DocumentStatus::partiallyPaid},
        {"nothing paid, stock switch off", 0.0, false, 50, 500, 0, DocumentStatus::partiallyPaid},
    };
    // For 5 at 100, paying in full leaves debt 0 and 500 in cash, and paying 200 leaves 300 debt.
    // Paying 0 leaves all 500 as debt with no cash row. Stock ends at 45 when it moves and stays
    // at 50 when it does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reseeds the tables before each case, so every case starts from the same rows and ids.
        SetUp();
        FacturationProvider provider(service());
        FacturationProvider::FormSave save = sale(DocumentType::salesInvoice, 5, c.paid);
        save.moveStock = c.moveStock;
        const auto& outcome = run(provider, save);
        ASSERT_FALSE(outcome.failure) << outcome.failure->toStdString();
        ASSERT_TRUE(outcome.transactionId);
        EXPECT_DOUBLE_EQ(stock(), c.stockAfter);
        EXPECT_DOUBLE_EQ(one("SELECT debt FROM clients WHERE id = @id", {{"id", client}}).toDouble(), c.debt);
        EXPECT_DOUBLE_EQ(one("SELECT COALESCE(SUM(amount), 0) FROM cash_register_transactions").toDouble(), c.cash);
        const QVariantMap doc = sql("SELECT * FROM documents").first();
        EXPECT_EQ(doc.value("legacy_transaction_id").toLongLong(), *outcome.transactionId);
        // total_paid is the total less the debt, e.g. 500 − 300 = 200.
        EXPECT_DOUBLE_EQ(doc.value("total_paid").toDouble(), 500 - c.debt);
        EXPECT_EQ(outcome.stored->status, c.status);
        EXPECT_EQ(outcome.stored->legacyTransactionId, outcome.transactionId);
        // The transaction side did not write a second document.
        EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 1);
        if (c.cash > 0) {
            // The cash description is the prefix, then the document number, then the party suffix
            // set in sale().
            EXPECT_EQ(one("SELECT description FROM cash_register_transactions").toString(),
                      "Document Facture No:" + outcome.stored->documentNumber + ", Client: Karim");
        }
        if (!c.moveStock) {
            // A deletion of a sale that moved nothing puts nothing back.
            EXPECT_EQ(one("SELECT COUNT(*) FROM stock_history").toInt(), 0);
            const std::optional<Transaction> t = TransactionController().getTransactionById(*outcome.transactionId);
            ASSERT_TRUE(t);
            TransactionController().deleteTransaction(*t);
            EXPECT_DOUBLE_EQ(stock(), 50);
        }
    }
}

TEST_F(DocumentFormSaveTest, ADocumentConvertedFromOneThatDrivesASaleMakesNoSecondSale)
{
    FacturationProvider provider(service());
    const auto& first = run(provider, sale(DocumentType::salesInvoice, 5, std::nullopt));
    ASSERT_FALSE(first.failure) << first.failure->toStdString();
    ASSERT_TRUE(first.transactionId);
    const qint64 sourceId = *first.stored->id;

    // A document converted from it, saved with a transaction.
    FacturationProvider::FormSave converted = sale(DocumentType::salesInvoice, 5, std::nullopt);
    // Linking to a document that already drives a sale makes the save fail. Nothing new is stored:
    // there is still one transaction and one document, the stock is 45 and the cash is 500.
    converted.document.sourceDocumentId = sourceId;
    const auto& second = run(provider, converted);
    ASSERT_TRUE(second.failure);
    EXPECT_TRUE(second.failure->contains("already drives transaction")) << second.failure->toStdString();
    EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(), 45);
    EXPECT_DOUBLE_EQ(one("SELECT COALESCE(SUM(amount), 0) FROM cash_register_transactions").toDouble(), 500);

    // Saved as a document alone it is fine.
    converted.withTransaction = false;
    const auto& alone = run(provider, converted);
    EXPECT_FALSE(alone.failure);
    EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 2);
    EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 1);
}

TEST_F(DocumentFormSaveTest, ARetryAfterAFailureLeavesOneDocumentOneSaleAndOneCashEntry)
{
    // The cash entry fails once, after the document and the sale are stored.
    sql("CREATE TABLE IF NOT EXISTS test_fail_cash (x int)");
    sql("INSERT INTO test_fail_cash VALUES (1)");
    sql("CREATE OR REPLACE FUNCTION test_fail_cash() RETURNS trigger AS $$ BEGIN "
        "IF EXISTS (SELECT 1 FROM test_fail_cash) THEN RAISE EXCEPTION 'till offline'; END IF; RETURN NEW; END $$ "
        "LANGUAGE plpgsql");
    sql("CREATE TRIGGER fail_cash BEFORE INSERT ON cash_register_transactions FOR EACH ROW "
        "EXECUTE FUNCTION test_fail_cash()");

    FacturationProvider provider(service());
    FacturationProvider::FormSave save = sale(DocumentType::salesInvoice, 5, std::nullopt);
    // Copied by value, since run returns a reference into the provider and the same provider runs
    // again below.
    FacturationProvider::FormOutcome first = run(provider, save);
    ASSERT_TRUE(first.failure);
    EXPECT_NE(first.failure->indexOf("till offline"), -1) << first.failure->toStdString();
    ASSERT_TRUE(first.stored && first.stored->id);
    // cashDone is false while a document is stored, so the failure came at the cash step.
    EXPECT_FALSE(first.cashDone);

    // The form goes on with what was stored, as it keeps it.
    sql("DELETE FROM test_fail_cash");
    // Sending back the stored id, number and linked transaction id lets the retry reuse them; the
    // counts below show one of each.
    save.document.id = first.stored->id;
    save.document.documentNumber = first.stored->documentNumber;
    save.document.legacyTransactionId = first.stored->legacyTransactionId;
    const auto& second = run(provider, save);
    ASSERT_FALSE(second.failure) << second.failure->toStdString();
    EXPECT_TRUE(second.cashDone);
    EXPECT_EQ(second.stored->id, first.stored->id);
    EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM cash_register_transactions").toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(), 45);
    EXPECT_EQ(second.stored->status, DocumentStatus::paid);
    // SetUp also drops this trigger, so a test that stops early does not leave it behind.
    sql("DROP TRIGGER fail_cash ON cash_register_transactions");
}

TEST_F(DocumentFormSaveTest, AMissingTillStopsTheSaveBeforeAnythingIsStored)
{
    FacturationProvider provider(service());
    FacturationProvider::FormSave save = sale(DocumentType::salesInvoice, 5, std::nullopt);
    // Cash is due but there is no till, so the save fails before any document or transaction is
    // written.
    save.posId.reset();
    const auto& outcome = run(provider, save);
    ASSERT_TRUE(outcome.failure);
    EXPECT_FALSE(outcome.stored);
    EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 0);
}

TEST_F(DocumentFormSaveTest, TwoTerminalsLinkingTheSameDocumentMakeOneSale)
{
    DocumentBase d = sale(DocumentType::salesInvoice, 5, std::nullopt).document;
    d.documentNumber = "FV-TEST-1";
    // The document is created straight through the service with a fixed number; both threads below
    // then try to add a sale linked to it.
    const qint64 documentId = *service().createDocument(d).id;
    const FacturationProvider::FormSave save = sale(DocumentType::salesInvoice, 5, std::nullopt);

    std::atomic<int> stored{0}, refused{0};
    // Each thread copies the transaction and builds its own controller; the link carries the
    // document id, 500, "cash" and "PAID".
    auto terminal = [&] {
        Transaction t = save.transaction;
        TransactionController::AddOptions options;
        options.linkDocument = TransactionController::DocumentLink{documentId, 500, "cash", "PAID"};
        try {
            TransactionController().addTransaction(t, save.items, options);
            ++stored;
        } catch (const std::exception&) {
            ++refused;
        }
    };
    std::thread a(terminal), b(terminal);
    a.join();
    b.join();
    // Exactly one add succeeds and the other throws. The stock drops only once, from 50 to 45, and
    // the client balance takes 500 only once.
    EXPECT_EQ(stored.load(), 1);
    EXPECT_EQ(refused.load(), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(), 45);
    EXPECT_DOUBLE_EQ(one("SELECT balance FROM clients WHERE id = @id", {{"id", client}}).toDouble(), 500);
}

TEST_F(DocumentFormSaveTest, ADiscountTypedAsAnAmountReadsBackAsThatAmount)
{
    FacturationProvider provider(service());
    FacturationProvider::FormSave save = sale(DocumentType::quote, 3, std::nullopt);
    save.withTransaction = false;
    // 3 × 100 with 7 DA off.
    save.document.discountPercentage = documentform::discountPercentage(save.document.lines, "7", false);
    save.discountIsAmount = true;
    const auto& outcome = run(provider, save);
    ASSERT_FALSE(outcome.failure) << outcome.failure->toStdString();

    std::optional<FacturationProvider::FormDocument> loaded;
    // The document loads asynchronously, and waitFor polls for up to 10 seconds.
    QFuture<std::optional<FacturationProvider::FormDocument>> f = provider.documentForForm(*outcome.stored->id);
    ASSERT_TRUE(waitFor([&] { return f.isFinished(); }, 10000));
    loaded = f.result();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->discountIsAmount);
    EXPECT_NEAR(loaded->document.discountAmount(), 7, 1e-9);
    // The percentage reads back as 7 within 1e-9, so the total is 300 − 7 = 293.
    EXPECT_NEAR(loaded->document.totalTtc(), 293, 1e-9);
    // The list row carries the same total.
    EXPECT_NEAR(one("SELECT total_ttc FROM documents").toDouble(), 293, 1e-6);
}
