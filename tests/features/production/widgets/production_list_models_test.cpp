/*
 * Checks that OrderListModel::apply turns each new list of orders into the smallest set of model
 * signals, and that ProductionSearchProxy filters on a trimmed, case-insensitive query. Both run
 * under QAbstractItemModelTester in fatal mode, so any inconsistent signal or index aborts the
 * test.
 */
#include "features/production/models/production_list_models.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Builds an order from a database-style row; only id, number and status vary between calls.
ProductionOrder order(qint64 id, const QString& number, const QString& status = "ready")
{
    return ProductionOrder::fromMap({{"id", id}, {"number", number}, {"recipe_id", 1}, {"finished_product_id", 2},
                                     {"recipe_name", "Pain"}, {"status", status},
                                     {"created_at", "2026-01-01T10:00:00"}});
}

}  // namespace

TEST(ProductionListModels, ALoadAfterOneChangeTouchesOneRow)
{
    OrderListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.apply({order(3, "PO-3"), order(2, "PO-2"), order(1, "PO-1")});
    ASSERT_EQ(model.rowCount(), 3);

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);

    // Same ids in the same order with one status changed gives a single dataChanged on row 1. The
    // completed order can no longer be completed.
    model.apply({order(3, "PO-3"), order(2, "PO-2", "completed"), order(1, "PO-1")});  // a completion
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().first().toModelIndex().row(), 1);
    EXPECT_FALSE(model.index(1).data(ProductionListModel::CanCompleteRole).toBool());

    // A new id at the front is one rowsInserted, whose first-row argument is 0.
    model.apply({order(4, "PO-4"), order(3, "PO-3"), order(2, "PO-2", "completed"), order(1, "PO-1")});  // a new order
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts.first().at(1).toInt(), 0);
    EXPECT_EQ(model.at(0).number, "PO-4");

    // Dropping id 3 is one removal, with no reset.
    model.apply({order(4, "PO-4"), order(2, "PO-2", "completed"), order(1, "PO-1")});
    EXPECT_EQ(removals.size(), 1);
    EXPECT_EQ(resets.size(), 0);

    // Anything else is a new list.
    model.apply({order(9, "PO-9"), order(8, "PO-8")});
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(ProductionListModels, TheSearchProxyMatchesTrimmedLowerCaseTextsAndDatabaseStatus)
{
    OrderListModel model;
    ProductionSearchProxy proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.apply({order(2, "PO-2", "in_progress"), order(1, "PO-1", "blocked")});
    // Blank queries keep every row. Matching covers the number, the recipe name and the stored
    // status text such as in_progress, so "en cours", found in no stored field, gives none. "%1"
    // also finds no row.
    const struct { const char* query; int rows; } cases[] = {
        {"", 2}, {"   ", 2}, {"  po-1 ", 1}, {"PAIN", 2}, {"in_prog", 1}, {"en cours", 0}, {"%1", 0},
    };
    for (const auto& c : cases) {
        proxy.setQuery(c.query);
        EXPECT_EQ(proxy.rowCount(), c.rows) << c.query;
    }
}
