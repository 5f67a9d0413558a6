/*
 * Tests the transaction provider against a real database. Each test starts from truncated tables
 * holding one depot and one product with 5 units in stock. It stores or loads through the
 * provider, awaits the returned futures, and then checks the provider's list, model, error text
 * and loading flag. The schema is set up once per suite. After each test the language goes back to
 * English, because one test switches it to French.
 */
#include "core/data/transaction_controller.h"
#include "core/l10n/app_localizations.h"
#include "features/transaction/providers/transaction_provider.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

class TransactionProviderTest : public DatabaseTest
{
public:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }

protected:
    // Filled by SetUp. Because the truncation restarts identities, these ids are the same in every
    // test.
    qint64 depot = 0, water = 0;

    void SetUp() override
    {
        // Background tasks from the previous test are drained first, so none can write into the
        // tables after they are truncated.
        QThreadPool::globalInstance()->waitForDone();
        sql("TRUNCATE stock_history, product_depot_stock, transaction_items, transactions, products, depots, "
            "documents, document_lines, document_history RESTART IDENTITY CASCADE");
        depot = sql("INSERT INTO depots (name) VALUES ('Main') RETURNING id").scalar().toLongLong();
        water = sql("INSERT INTO products (name, category_id, purchase_price) VALUES ('Eau', 1, 20) RETURNING id")
                    .scalar().toLongLong();
        // Five units is the limit the refusal case relies on: a sale of 2 leaves 3, so a later
        // sale of 4 is refused.
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, @d, 5)",
            {{"p", water}, {"d", depot}});
    }
    void TearDown() override { AppLocalizations::setActive("en"); }

    static QueryResult sql(const QString& statement, const QVariantMap& params = {})
    {
        return connection()->execute(statement, params);
    }
    template <typename T>
    static T await(QFuture<T> future)
    {
        // Waits at most 10000 ms; a timeout is recorded as a failed expectation.
        EXPECT_TRUE(waitFor([&] { return future.isFinished(); }, 10000));
        return future.result();
    }
    static void awaitVoid(QFuture<void> future)
    {
        EXPECT_TRUE(waitFor([&] { return future.isFinished(); }, 10000));
    }
    // Builds an unsaved (id 0) cash sale of `quantity` units at 20 each, so total, subtotal and
    // paid all equal 20 × quantity. For example, 2 units gives 40, the total checked below. The
    // single line is returned through `items`.
    std::shared_ptr<Transaction> sale(double quantity, QList<TransactionItem>& items) const
    {
        auto t = std::make_shared<Transaction>(0, QDateTime(QDate(2026, 3, 10), QTime(9, 0)), 20 * quantity,
                                               20 * quantity, 0, "cash", "completed", "sale", 20 * quantity, 0);
        t->depotId = depot;
        TransactionItem item(0, 0, quantity, 20, 20 * quantity, 0);
        item.productId = water;
        items = {item};
        return t;
    }
};

}  // namespace

TEST_F(TransactionProviderTest, AddStoresReloadsAndWritesTheIdIntoTheCallersRecord)
{
    TransactionProvider provider;
    QList<TransactionItem> items;
    auto t = sale(2, items);
    // The provider sets the new id on the shared record it was given, which is why `t` is passed
    // as a pointer.
    const std::optional<qint64> id = await(provider.addTransaction(t, items));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(t->id, *id);
    EXPECT_FALSE(provider.isLoading());
    EXPECT_FALSE(provider.error().has_value());
    ASSERT_EQ(provider.transactions().size(), 1);
    EXPECT_EQ(provider.transactions().first().id, *id);
    EXPECT_EQ(provider.model()->rowCount(), 1);
    EXPECT_EQ(await(provider.loadTransactionItems(*id)).size(), 1);
    // An unknown transaction id yields an empty list rather than a failure.
    EXPECT_TRUE(await(provider.loadTransactionItems(9999)).isEmpty());
    EXPECT_EQ(await(provider.getTransactionIdsForProductIds({water})), QSet<qint64>({*id}));
    // An empty set of product ids gives an empty set of transaction ids.
    EXPECT_TRUE(await(provider.getTransactionIdsForProductIds({})).isEmpty());
    EXPECT_EQ(await(provider.getTransactionById(*id))->totalAmount, 40);

    // A store that rolls back gives no id, keeps the list and says why.
    QList<TransactionItem> tooMany;
    auto refused = sale(4, tooMany);
    EXPECT_FALSE(await(provider.addTransaction(refused, tooMany)).has_value());
    // A refused store leaves the caller's id at 0, and the earlier successful sale stays listed.
    EXPECT_EQ(refused->id, 0);
    EXPECT_EQ(provider.transactions().size(), 1);
    ASSERT_TRUE(provider.error().has_value());
    EXPECT_TRUE(provider.error()->startsWith("Failed to add transaction: Insufficient stock for product"))
        << provider.error()->toStdString();
    EXPECT_FALSE(provider.isLoading());

    // A successful delete also clears the error left by the refused store.
    awaitVoid(provider.deleteTransaction(provider.transactions().first()));
    EXPECT_TRUE(provider.transactions().isEmpty());
    EXPECT_FALSE(provider.error().has_value());
}

TEST_F(TransactionProviderTest, FailedLoadKeepsTheListAndPrefixesTheErrorInTheActiveLanguage)
{
    TransactionProvider provider;
    QList<TransactionItem> items;
    ASSERT_TRUE(await(provider.addTransaction(sale(1, items), items)).has_value());
    AppLocalizations::setActive("fr");
    // Renaming the table makes the reload fail while the stored row still exists. It is renamed
    // back before any assertion, so a failed check cannot leave it missing for later tests.
    sql("ALTER TABLE transactions RENAME TO transactions_away");
    awaitVoid(provider.loadTransactions());
    sql("ALTER TABLE transactions_away RENAME TO transactions");
    // A failed load keeps the list it had rather than emptying it.
    EXPECT_EQ(provider.transactions().size(), 1);
    ASSERT_TRUE(provider.error().has_value());
    EXPECT_TRUE(provider.error()->startsWith("Erreur : ")) << provider.error()->toStdString();
}

TEST_F(TransactionProviderTest, TheLoadAskedLastWins)
{
    TransactionProvider provider;
    QList<TransactionItem> items;
    ASSERT_TRUE(await(provider.addTransaction(sale(1, items), items)).has_value());
    // The first load starts while a row exists and the second starts after both tables are
    // emptied. The empty result shows the later request's data is kept whichever finishes last.
    // Both futures are awaited so neither outlives the test.
    QFuture<void> first = provider.loadTransactions();
    sql("DELETE FROM transaction_items");
    sql("DELETE FROM transactions");
    QFuture<void> second = provider.loadTransactions();
    awaitVoid(second);
    awaitVoid(first);
    EXPECT_TRUE(provider.transactions().isEmpty());
    EXPECT_FALSE(provider.isLoading());
}

TEST_F(TransactionProviderTest, DepotStatsAreZerosWithoutSales)
{
    TransactionProvider provider;
    // The call is synchronous. No sale was stored in this test, so every figure is zero.
    const QVariantMap stats = provider.getDepotStats(depot, QDate(2020, 1, 1).startOfDay(), QDate(2020, 1, 2).endOfDay());
    EXPECT_EQ(stats["transaction_count"].toInt(), 0);
    EXPECT_DOUBLE_EQ(stats["total_sales"].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(stats["total_profit"].toDouble(), 0.0);
}
