/*
 * Provides a fixture for the client tests with a schema prepared once per suite and client,
 * supplier, transaction and till rows emptied before each test. It also offers helpers to run SQL,
 * insert clients and wait on a QFuture.
 */
#pragma once

#include "core/data/transaction_controller.h"
#include "core/utils/worker_task.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QFuture>
#include <QVariantMap>
#include <gtest/gtest.h>

// A database with every upgrade script; each test starts without clients,
// suppliers or transactions.
class ClientTest : public DatabaseTest
{
public:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }

protected:
    void SetUp() override
    {
        // RESTART IDENTITY starts ids again at 1, and CASCADE also clears rows that reference
        // these tables.
        sql("TRUNCATE transaction_items, transactions, clients, fournisseur_transactions, fournisseurs, "
            "cash_register_transactions RESTART IDENTITY CASCADE");
    }

    static QueryResult sql(const QString& text, const QVariantMap& params = {})
    {
        return connection()->execute(text, params);
    }

    static qint64 insertClient(const QString& name, double debt = 0, double prepaid = 0,
                               const QString& phone = QString())
    {
        // An empty phone is stored as NULL, not as an empty string.
        return sql("INSERT INTO clients (name, debt, prepaid_balance, phone) VALUES (@n, @d, @p, @ph) RETURNING id",
                   {{"n", name}, {"d", debt}, {"p", prepaid}, {"ph", phone.isEmpty() ? QVariant() : QVariant(phone)}})
            .scalar()
            .toLongLong();
    }
};

// Waits for the future; its failure's text, or empty.
template <typename T>
QString settle(QFuture<T> future)
{
    // Waits up to 15000 ms; a timeout is recorded as a test failure.
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }, 15000));
    const std::exception_ptr failure = quill::failureOf(future);
    return failure ? quill::failureText(failure) : QString();
}
