#pragma once

#include "core/database/pg_connection.h"
#include "core/models/cash_transaction.h"
#include "features/cash/models/depense.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

// The SQL of the expenses and their categories. Category names are shown
// and listed through their "en" translation; a category is matched exactly
// (case-sensitively) and created on first use. Invalid input throws
// std::invalid_argument before any database work; database failures come
// as they are.
class DepenseController
{
public:
    std::shared_ptr<PgConnection> getConnection();
    static void closeConnection() {}

    // Newest first.
    QList<Depense> getDepenses(const std::optional<qint64>& depotId, const DepenseRange& range);
    DepenseSummary getDepenseSummary(const DepenseRange& range, const std::optional<qint64>& depotId = std::nullopt);
    QStringList getDepenseCategories();
    // The id of the stored expense.
    qint64 addDepense(const Depense& depense);
    // An expense paid from a till: the expense and its "expense" movement
    // (amount = minus the expense, reason = its category) in one database
    // transaction; nothing is stored when either is refused.
    CashMovement addDepenseWithCashMovement(const Depense& depense, qint64 posId);

    static void validate(const Depense& depense);

private:
    static qint64 categoryId(PgConnection& session, const QString& name);
    static qint64 insert(PgConnection& session, const Depense& depense);
};
