/*
 * Checks how Client and Fournisseur read rows from a QVariantMap and write them back. clientRow
 * and supplierRow build one complete valid row and overlay changes, so each case varies only a few
 * columns. clientRow also treats a QStringList value as the marker kAbsent and drops that key.
 * Client reads amounts leniently while Fournisseur refuses amounts given as text, yet both refuse
 * identity and text columns of the wrong kind.
 */
#include "core/models/client.h"
#include "core/models/supplier.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QVariantMap clientRow(const QVariantMap& changes = {})
{
    QVariantMap row{{"id", 7},
                    {"name", "Amine"},
                    {"email", QVariant()},
                    {"phone", "0550123456"},
                    {"address", QVariant()},
                    {"tag", QVariant()},
                    {"discount", 0.0},
                    {"is_percentage_discount", false},
                    {"balance", 0.0},
                    {"debt", 0.0},
                    {"prepaid_balance", 0.0},
                    {"created_at", "2024-05-03T14:07:12.345"}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // kAbsent is a QStringList, a kind no column uses, so any QStringList value removes the
        // key instead of being stored.
        if (it.value().typeId() == QMetaType::QStringList) row.remove(it.key());  // a marker: leave the key out
        else row[it.key()] = it.value();
    }
    return row;
}

QVariantMap supplierRow(const QVariantMap& changes = {})
{
    QVariantMap row{{"id", 3},        {"name", "Sarl Atlas"}, {"email", QVariant()}, {"phone", QVariant()},
                    {"address", QVariant()}, {"balance", 10.0}, {"debt", 5.0},       {"nif", "A"},
                    {"nis", "B"},     {"wilaya", "Oran"},     {"postal_code", QVariant()},
                    {"created_at", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))}};
    // No absent marker here: every change is stored as given.
    for (auto it = changes.begin(); it != changes.end(); ++it) row[it.key()] = it.value();
    return row;
}

const QVariant kAbsent = QStringList{"absent"};

}  // namespace

TEST(ClientRecord, ReadsTagsAndAmountsLeniently)
{
    struct Case
    {
        QVariantMap changes;
        std::optional<QString> tag;
        double discount, balance, prepaid;
        bool percentage;
    };
    // Tags are trimmed, a blank tag is none and a number tag becomes its text. Null, unreadable or
    // missing amounts read as 0, text amounts are parsed, and a null percentage flag reads as
    // false.
    const QList<Case> cases{
        {{{"tag", "   "}}, std::nullopt, 0, 0, 0, false},
        {{{"tag", " VIP "}}, QString("VIP"), 0, 0, 0, false},
        {{{"tag", 1234}}, QString("1234"), 0, 0, 0, false},
        {{{"discount", QVariant()}, {"balance", "abc"}, {"prepaid_balance", kAbsent}}, std::nullopt, 0, 0, 0, false},
        {{{"balance", "12.5"}, {"discount", "5"}, {"prepaid_balance", "7.25"}}, std::nullopt, 5, 12.5, 7.25, false},
        {{{"is_percentage_discount", QVariant()}}, std::nullopt, 0, 0, 0, false},
        {{{"is_percentage_discount", true}, {"discount", 10}}, std::nullopt, 10, 0, 0, true},
    };
    for (const Case& c : cases) {
        const Client client = Client::fromMap(clientRow(c.changes));
        EXPECT_EQ(client.tag, c.tag);
        EXPECT_DOUBLE_EQ(client.discount, c.discount);
        EXPECT_DOUBLE_EQ(client.balance, c.balance);
        EXPECT_DOUBLE_EQ(client.prepaidBalance, c.prepaid);
        EXPECT_EQ(client.isPercentageDiscount, c.percentage);
    }
}

TEST(ClientRecord, RefusesRowsOfTheWrongKind)
{
    // Each map gives one column a value of the wrong kind: an id as text, a null name, a phone as
    // a number and a flag as text.
    const QList<QVariantMap> typeErrors{{{"id", "7"}}, {{"name", QVariant()}}, {{"phone", 550}},
                                        {{"is_percentage_discount", "yes"}}};
    for (const QVariantMap& changes : typeErrors)
        EXPECT_THROW(Client::fromMap(clientRow(changes)), std::invalid_argument) << changes.firstKey().toStdString();
    // A missing or unparsable creation date is refused rather than replaced by a default.
    EXPECT_THROW(Client::fromMap(clientRow({{"created_at", kAbsent}})), std::invalid_argument);
    EXPECT_THROW(Client::fromMap(clientRow({{"created_at", "yesterday"}})), std::invalid_argument);
}

TEST(ClientRecord, DatesReadAndWriteAsIsoText)
{
    // The Z suffix keeps the time in UTC, and toMap writes it back with Z and the microseconds cut
    // to 345 ms.
    const Client utc = Client::fromMap(clientRow({{"created_at", "2024-05-03 14:07:12.345678Z"}}));
    EXPECT_EQ(utc.createdAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(utc.toMap().value("created_at").toString(), "2024-05-03T14:07:12.345Z");
    const Client local = Client::fromMap(clientRow());
    EXPECT_EQ(local.toMap().value("created_at").toString(), "2024-05-03T14:07:12.345");

    const QVariantMap map = local.toMap();
    // toMap writes 12 keys, as many as clientRow holds, and reading them back gives an equal
    // client.
    EXPECT_EQ(map.size(), 12);
    EXPECT_EQ(Client::fromMap(map), local);
}

TEST(ClientRecord, CopyChangesContactFieldsOnly)
{
    Client c = Client::fromMap(clientRow({{"debt", 40.0}, {"prepaid_balance", 9.0}}));
    // copyWith takes designated fields. A blank tag passed in becomes none, as in fromMap, and
    // balances it is not given keep their values.
    const Client copy = c.copyWith({.name = QString("Amina"), .tag = std::optional<QString>("  ")});
    EXPECT_EQ(copy.name, "Amina");
    EXPECT_EQ(copy.tag, std::nullopt);
    EXPECT_EQ(copy.debt, 40.0);
    EXPECT_EQ(copy.prepaidBalance, 9.0);
    EXPECT_EQ(copy.phone, c.phone);
}

TEST(SupplierRecord, AmountsMustBeNumbersAndAnAbsentDebtStaysAbsent)
{
    // A null balance reads as 0.0, but a null debt stays none, and toMap still writes debt as a
    // null.
    const Fournisseur noDebt = Fournisseur::fromMap(supplierRow({{"balance", QVariant()}, {"debt", QVariant()}}));
    EXPECT_EQ(noDebt.balance, 0.0);
    EXPECT_EQ(noDebt.debt, std::nullopt);
    EXPECT_TRUE(noDebt.toMap().contains("debt"));
    EXPECT_TRUE(noDebt.toMap().value("debt").isNull());
    EXPECT_EQ(noDebt.toMap().size(), 12);

    // An integer balance is accepted as a number, but text amounts and a text column holding a
    // number are refused; Client parses the same text balance.
    EXPECT_EQ(Fournisseur::fromMap(supplierRow({{"balance", 12}})).balance, 12.0);
    EXPECT_THROW(Fournisseur::fromMap(supplierRow({{"balance", "12.5"}})), std::invalid_argument);
    EXPECT_THROW(Fournisseur::fromMap(supplierRow({{"debt", "1"}})), std::invalid_argument);
    EXPECT_THROW(Fournisseur::fromMap(supplierRow({{"nif", 12}})), std::invalid_argument);
    EXPECT_EQ(Client::fromMap(clientRow({{"balance", "12.5"}})).balance, 12.5);
}

TEST(SupplierRecord, CopyWithDebtKeepsEveryOtherField)
{
    const Fournisseur f = Fournisseur::fromMap(supplierRow());
    // copyWith with one amount replaces only the debt, as the comparison with a copy of f whose
    // debt is set by hand shows.
    const Fournisseur copy = f.copyWith(150.0);
    EXPECT_EQ(copy.nif, "A");
    EXPECT_EQ(copy.nis, "B");
    EXPECT_EQ(copy.debt, 150.0);
    Fournisseur expected = f;
    expected.debt = 150.0;
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(Fournisseur::fromMap(f.toMap()), f);
}
