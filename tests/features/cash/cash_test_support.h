#pragma once

#include "core/database/database_helper.h"
#include "core/utils/assets.h"
#include "support/test_database.h"

#include <QVariantMap>

// A database with the base schema and the cash ledger's upgrade, the
// ledgers emptied before each test.
class CashTest : public DatabaseTest
{
public:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        connection()->executeScript(Assets::readText(QStringLiteral("assets/data/migrate_2.10.1_to_2.10.2.sql")));
    }

protected:
    void SetUp() override
    {
        connection()->executeScript(
            "TRUNCATE cash_register_transactions, cash_extraction_reasons, depense, expense_category_translations, "
            "expense_categories, tresor_transactions, tresors RESTART IDENTITY CASCADE");
    }

    static QueryResult sql(const QString& text, const QVariantMap& params = {})
    {
        return connection()->execute(text, params);
    }
};
