/*
 * Checks how User, Attendance and Payment rows become models. Local rows go through fromMap, which
 * throws on missing or mistyped required keys. Hosted tenant rows go through
 * fromSupabaseTenantRow, which parses text and numbers and falls back to defaults. It also checks
 * that toMap writes fields back, that equal rows give equal objects and hashes, and that copyWith
 * keeps a field passed as nullopt.
 */
#include "features/auth/models/attendance.h"
#include "features/auth/models/payment.h"
#include "core/models/user.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A complete local row; tests copy it and remove or retype one key to probe the strict reader. The
// stored role text "Caissier" is expected back as "cashier".
QVariantMap localRow()
{
    return {{"id", 5},
            {"username", "amina"},
            {"email", "amina@example.com"},
            {"password_hash", "ab"},
            {"role", "Caissier"},
            {"created_at", QDateTime(QDate(2024, 3, 1), QTime(9, 30))},
            {"last_login", QVariant()},
            {"is_active", true},
            {"depot_id", 2},
            {"is_assured", false}};
}

}  // namespace

TEST(UserModel, LocalRowsAreReadStrictly)
{
    const User user = User::fromMap(localRow());
    EXPECT_EQ(user.id, 5);
    EXPECT_EQ(user.role, "cashier");
    EXPECT_EQ(user.dailySalary, 0.0);
    EXPECT_FALSE(user.lastLogin.has_value());
    EXPECT_EQ(user.depotId, 2);
    const QVariantMap map = user.toMap();
    // The row has 10 keys, so toMap emits three more fields than were read. last_login is kept as
    // a null value rather than left out.
    EXPECT_EQ(map.size(), 13);
    EXPECT_TRUE(map.contains("last_login"));
    EXPECT_TRUE(map.value("last_login").isNull());
    EXPECT_EQ(map.value("created_at").toString(), "2024-03-01T09:30:00.000");

    // Each of these four keys is required: dropping any one of them makes fromMap throw.
    for (const char* key : {"id", "username", "is_active", "created_at"}) {
        QVariantMap row = localRow();
        row.remove(QString::fromLatin1(key));
        EXPECT_THROW(User::fromMap(row), std::invalid_argument) << key;
    }
    // A numeric id given as text is rejected here, unlike the hosted reader, which accepts "42".
    QVariantMap textId = localRow();
    textId.insert("id", "5");
    EXPECT_THROW(User::fromMap(textId), std::invalid_argument);
}

TEST(UserModel, HostedRowsAreReadTolerantly)
{
    struct Case { QVariant isActive; bool expected; };
    // is_active accepts "t", "true", 1 and true, while the text "1" and a null both read as false.
    for (const Case& c : QList<Case>{{"t", true}, {"true", true}, {1, true}, {true, true},
                                     {0, false}, {"false", false}, {"1", false}, {QVariant(), false}}) {
        const User user = User::fromSupabaseTenantRow(
            {{"id", "42"}, {"is_active", c.isActive}, {"created_at", "2024-05-01T08:00:00.123456+00:00"}});
        EXPECT_EQ(user.isActive, c.expected) << c.isActive.toString().toStdString();
        EXPECT_EQ(user.id, 42);
        EXPECT_EQ(user.role, "cashier");
        EXPECT_TRUE(user.passwordHash.isEmpty());
        // Microseconds and the +00:00 offset are parsed, but the value keeps only milliseconds, so
        // .123456 becomes 123.
        EXPECT_EQ(user.createdAt.toUTC(), QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0, 123), Qt::UTC));
    }
    // A fractional id is truncated (7.9 to 7), an unparseable last_login becomes empty instead of
    // throwing, and a text depot_id is parsed.
    const User user = User::fromSupabaseTenantRow({{"id", 7.9}, {"created_at", "2024-05-01 08:00:00"},
                                                   {"last_login", "not a date"}, {"depot_id", "3"}});
    EXPECT_EQ(user.id, 7);
    EXPECT_FALSE(user.lastLogin.has_value());
    EXPECT_EQ(user.depotId, 3);
    EXPECT_THROW(User::fromSupabaseTenantRow({{"id", "x"}, {"created_at", "2024-05-01"}}), std::invalid_argument);
}

TEST(UserModel, EqualityAndCopies)
{
    const User a = User::fromMap(localRow());
    User b = User::fromMap(localRow());
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.lastLogin = QDateTime::currentDateTime();
    EXPECT_NE(a, b);

    // Designated initializers must follow the declaration order of copyWith's argument type, and a
    // nullopt depotId there means keep the current value.
    const User moved = a.copyWith({.role = "manager", .depotId = std::nullopt, .dailySalary = 1200.0});
    EXPECT_EQ(moved.role, "manager");
    EXPECT_EQ(moved.depotId, 2);  // copyWith cannot clear the warehouse
    EXPECT_EQ(moved.dailySalary, 1200.0);
    EXPECT_EQ(moved.createdAt, a.createdAt);
}

TEST(HrRecords, RowsGiveTheirDefaults)
{
    // A status text decides on its own: unknown text ("other") reads as present even with
    // is_present false. Only a null status falls back to is_present.
    const QList<std::tuple<QVariant, QVariant, AttendanceStatus>> statuses = {
        {"absent", true, AttendanceStatus::absent}, {"half_day", true, AttendanceStatus::halfDay},
        {"other", false, AttendanceStatus::present}, {QVariant(), true, AttendanceStatus::present},
        {QVariant(), false, AttendanceStatus::absent}};
    for (const auto& [status, present, expected] : statuses) {
        const Attendance a = Attendance::fromMap(
            {{"id", 1}, {"user_id", 2}, {"date", QDate(2024, 5, 3)}, {"status", status}, {"is_present", present}});
        EXPECT_EQ(a.status, expected);
        EXPECT_EQ(a.expectedHours, 8.0);
        EXPECT_FALSE(a.monthCalculated);
        EXPECT_EQ(a.date, QDateTime(QDate(2024, 5, 3), QTime(0, 0)));
    }
    // user_id and amount arrive as text and are parsed. A null payment_method defaults to "cash",
    // and the scope defaults to "general_hr".
    const Payment p = Payment::fromMap({{"id", 3}, {"user_id", "4"}, {"amount", "1500.50"},
                                        {"payment_date", "2024-05-03T10:00:00"}, {"payment_method", QVariant()}});
    EXPECT_EQ(p.userId, 4);
    EXPECT_DOUBLE_EQ(p.amount, 1500.5);
    EXPECT_EQ(p.paymentMethod, "cash");
    EXPECT_EQ(p.paymentScope, "general_hr");
    EXPECT_FALSE(p.month.has_value());
}
