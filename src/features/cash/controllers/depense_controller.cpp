/*
 * Reads and writes expense rows in PostgreSQL. Reads filter on a date range whose end bound is
 * inclusive or exclusive, optionally on a depot, and take category names from their English
 * translations. Writes are validated first and then run inside a connection transaction, where a
 * missing category is created along with its English translation. addDepenseWithCashMovement
 * stores the expense and a negative cash movement linked to it in one transaction, then starts the
 * cash mirroring.
 */
#include "features/cash/controllers/depense_controller.h"

#include "core/database/database_helper.h"
#include "core/data/cash_register_controller.h"

#include <cmath>
#include <stdexcept>

namespace {

const QString kEnglish = QStringLiteral("en");

QVariantMap rangeParams(const DepenseRange& range)
{
    // Both bounds are always present, as local-time ISO text.
    return {{QStringLiteral("start_date"), isoLocalText(range.start)},
            {QStringLiteral("end_date"), isoLocalText(range.end)}};
}

QString endBound(const DepenseRange& range, const QString& column)
{
    // Example: with endExclusive the clause reads "d.created_at < @end_date", otherwise
    // "d.created_at <= @end_date".
    return column + (range.endExclusive ? QStringLiteral(" < @end_date") : QStringLiteral(" <= @end_date"));
}

}  // namespace

std::shared_ptr<PgConnection> DepenseController::getConnection()
{
    auto connection = DatabaseHelper::getConnection();
    // Throws instead of returning an unusable connection, so callers never check for null.
    if (!connection || !connection->isOpen()) throw std::runtime_error("Failed to establish database connection");
    return connection;
}

QList<Depense> DepenseController::getDepenses(const std::optional<qint64>& depotId, const DepenseRange& range)
{
    auto connection = getConnection();
    QString sql = QStringLiteral(
        "SELECT d.id, d.user_id, ect.translated_name as category, d.amount, d.description, d.created_at, d.depot_id\n"
        "FROM depense d\n"
        "JOIN expense_category_translations ect ON d.category_id = ect.category_id\n"
        "WHERE ect.language_code = @language_code");
    QVariantMap params = rangeParams(range);
    params.insert(QStringLiteral("language_code"), kEnglish);
    if (depotId) {
        sql += QStringLiteral(" AND d.depot_id = @depot_id");
        params.insert(QStringLiteral("depot_id"), *depotId);
    }
    sql += QStringLiteral(" AND d.created_at >= @start_date AND ") + endBound(range, QStringLiteral("d.created_at"))
        + QStringLiteral(" ORDER BY d.created_at DESC, d.id DESC");
    QList<Depense> out;
    for (const PgRow& row : connection->query(sql, params)) {
        Depense d;
        d.id = row.integer(0);
        // A null user or depot reads as 0.
        d.userId = row.integerOr(1, 0);
        d.category = row.text(2);
        // The amount is parsed from its text form into a double.
        d.amount = row.text(3).toDouble();
        d.description = row.optionalText(4);
        // A null date gives an invalid QDateTime.
        d.date = row.dateTime(5).value_or(QDateTime());
        d.depotId = row.integerOr(6, 0);
        out << d;
    }
    return out;
}

DepenseSummary DepenseController::getDepenseSummary(const DepenseRange& range, const std::optional<qint64>& depotId)
{
    auto connection = getConnection();
    QString sql = QStringLiteral("SELECT\nSUM(amount) as total_expenses,\nCOUNT(id) as expense_count\nFROM depense\n"
                                 "WHERE created_at >= @start_date AND ")
        + endBound(range, QStringLiteral("created_at"));
    QVariantMap params = rangeParams(range);
    if (depotId) {
        sql += QStringLiteral(" AND depot_id = @depot_id");
        params.insert(QStringLiteral("depot_id"), *depotId);
    }
    // An aggregate without GROUP BY always yields one row, even when nothing matches, so first()
    // has a row to read.
    const QVariantMap row = connection->execute(sql, params).first();
    DepenseSummary summary;
    summary.totalExpenses = row.value(QStringLiteral("total_expenses")).toString().toDouble();
    summary.expenseCount = row.value(QStringLiteral("expense_count")).toInt();
    return summary;
}

QStringList DepenseController::getDepenseCategories()
{
    auto connection = getConnection();
    QStringList out;
    for (const QVariantMap& row :
         connection->execute(QStringLiteral("SELECT ect.translated_name FROM expense_categories ec "
                                            "JOIN expense_category_translations ect ON ec.id = ect.category_id "
                                            "WHERE ect.language_code = @language_code ORDER BY ect.translated_name"),
                             {{QStringLiteral("language_code"), kEnglish}}).rows)
        out << row.value(QStringLiteral("translated_name")).toString();
    return out;
}

void DepenseController::validate(const Depense& depense)
{
    if (depense.category.isEmpty()) throw std::invalid_argument("Category cannot be empty");
    // The limit counts QString units (UTF-16), and a missing description is allowed.
    if (depense.description && depense.description->size() > 255)
        throw std::invalid_argument("Description exceeds 255 characters");
    // The negated comparison also rejects NaN; together with isfinite this refuses 0, -5, NaN and
    // infinity.
    if (!std::isfinite(depense.amount) || !(depense.amount > 0))
        throw std::invalid_argument("Amount must be greater than zero");
}

qint64 DepenseController::categoryId(PgConnection& session, const QString& name)
{
    // Looks the category up by its name; among duplicates the lowest id wins.
    const QueryResult found = session.execute(QStringLiteral("SELECT id FROM expense_categories WHERE name = @name "
                                                             "ORDER BY id LIMIT 1"),
                                              {{QStringLiteral("name"), name}});
    if (!found.isEmpty()) return found.scalar().toLongLong();
    const qint64 id = session.execute(QStringLiteral("INSERT INTO expense_categories (name, created_at) "
                                                     "VALUES (@name, @created_at) RETURNING id"),
                                      {{QStringLiteral("name"), name},
                                       {QStringLiteral("created_at"), isoLocalText(QDateTime::currentDateTime())}})
                          .scalar().toLongLong();
    // Reads join on the English translation, so without this row the new category and its expenses
    // would not appear in getDepenses or getDepenseCategories.
    session.execute(QStringLiteral("INSERT INTO expense_category_translations (category_id, language_code, "
                                   "translated_name) VALUES (@category_id, @language_code, @translated_name)"),
                    {{QStringLiteral("category_id"), id},
                     {QStringLiteral("language_code"), kEnglish},
                     {QStringLiteral("translated_name"), name}});
    return id;
}

qint64 DepenseController::insert(PgConnection& session, const Depense& depense)
{
    // An invalid date means the expense is stamped with the current time.
    const QDateTime when = depense.date.isValid() ? depense.date : QDateTime::currentDateTime();
    return session.execute(
        QStringLiteral("INSERT INTO depense (user_id, category_id, amount, description, created_at, depot_id) "
                       "VALUES (@user_id, @category_id, @amount, @description, @created_at, @depot_id) RETURNING id"),
        {{QStringLiteral("user_id"), depense.userId},
         {QStringLiteral("category_id"), categoryId(session, depense.category)},
         {QStringLiteral("amount"), depense.amount},
         {QStringLiteral("description"), depense.description ? QVariant(*depense.description) : QVariant()},
         {QStringLiteral("created_at"), isoLocalText(when)},
         {QStringLiteral("depot_id"), depense.depotId}})
        .scalar().toLongLong();
}

qint64 DepenseController::addDepense(const Depense& depense)
{
    validate(depense);
    auto connection = getConnection();
    // The insert, and any category it creates, run inside one transaction call.
    return connection->transaction([&](PgConnection& session) { return insert(session, depense); });
}

CashMovement DepenseController::addDepenseWithCashMovement(const Depense& depense, qint64 posId)
{
    validate(depense);
    CashTransaction movement;
    movement.userId = depense.userId;
    movement.transactionType = QStringLiteral("expense");
    // An expense of 20 becomes a movement of -20.
    movement.amount = -depense.amount;
    movement.reason = depense.category;
    movement.description = depense.description;
    // The date is fixed once and copied into the expense at the transaction step, so both rows
    // carry the same timestamp.
    movement.transactionDate = depense.date.isValid() ? depense.date : QDateTime::currentDateTime();
    // Refused before anything is written (a category too long for a reason).
    CashRegisterController::validate(movement);
    CashRegisterController cash;
    // The cash schema is prepared before the transaction opens.
    cash.ensureSchema();
    auto connection = getConnection();
    CashMovement stored;
    try {
        stored = connection->transaction([&](PgConnection& session) {
            Depense dated = depense;
            dated.date = movement.transactionDate;
            // The id of the new expense is handed to addTransactionIn along with the movement.
            return CashRegisterController::addTransactionIn(session, movement, posId, insert(session, dated));
        });
    } catch (const std::exception& error) {
        // Any failure inside the transaction is re-thrown with this prefix added.
        throw std::runtime_error("Failed to add transaction: " + std::string(error.what()));
    }
    // Mirroring starts only after the transaction has returned the stored movement.
    CashRegisterController::mirrorInBackground(stored.id, posId);
    return stored;
}
