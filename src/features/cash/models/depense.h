#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

// One expense of the shop: a row of "depense" with its category's name.
class Depense
{
public:
    std::optional<qint64> id;  // none until stored
    qint64 userId = 0;
    QString category;
    double amount = 0;  // positive
    std::optional<QString> description;
    QDateTime date;
    qint64 depotId = 0;

    QVariantMap toJson() const;

    bool operator==(const Depense&) const = default;
};

// The total and the number of the expenses of a range.
struct DepenseSummary
{
    double totalExpenses = 0;
    int expenseCount = 0;
};

// A period of expenses. Both ends count unless endExclusive is set (a picked
// day is [00:00, next 00:00)).
struct DepenseRange
{
    QDateTime start;
    QDateTime end;
    bool endExclusive = false;

    // [midnight of the day, next midnight).
    static DepenseRange ofDay(const QDate& day);
};
