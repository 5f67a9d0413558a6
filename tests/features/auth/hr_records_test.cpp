/*
 * Exercises the attendance, payroll and payment records kept by UserController against the
 * database prepared by the DatabaseTest fixture. Each test creates employees through the employee
 * helper, writes records through the controller, and reads them back through the controller or
 * with direct SQL. Together the tests pin one attendance row per user and day, how pending payroll
 * is counted and cleared, and how payment history and range queries filter by month, year, time
 * and user.
 */
#include "core/database/database_helper.h"
#include "features/auth/controllers/user_controller.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Builds a local date-time at the start of the given hour; the default of 0 gives midnight, which
// is how stored attendance dates are read back.
QDateTime day(int y, int m, int d, int hour = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hour, 0));
}

}  // namespace

class HrRecordsTest : public DatabaseTest
{
protected:
    // Creates a user with an email derived from the username and returns its id, looked up by
    // username, so each test must give its employees distinct usernames.
    qint64 employee(const QString& username, const QString& role = "worker")
    {
        controller.createUser(username, username + "@example.com", "pw", role, std::nullopt, 1000);
        return DatabaseHelper::getConnection()
            ->execute("SELECT id FROM utilisateurs WHERE username = @u", {{"u", username}})
            .scalar()
            .toLongLong();
    }

    UserController controller;
};

TEST_F(HrRecordsTest, SavingADayTwiceUpdatesItsRow)
{
    const qint64 id = employee("amel");
    Attendance first;
    first.userId = id;
    first.date = day(2023, 2, 10, 15);  // the time of day does not matter
    first.status = AttendanceStatus::halfDay;
    first.workedHours = 4;
    first.notes = "left early";
    // The returned record carries the id of the row written, which the second save must reuse.
    const Attendance saved = controller.updateAttendance(first);
    EXPECT_GT(saved.id, 0);

    // Saving the same user and day again must update that row rather than add one, and clearing
    // the optional fields checks that the update writes them as empty instead of keeping the old
    // values.
    Attendance second = first;
    second.status = AttendanceStatus::absent;
    second.workedHours.reset();
    second.notes.reset();
    second.monthCalculated = true;  // not written by an update
    EXPECT_EQ(controller.updateAttendance(second).id, saved.id);

    // The first save was at 15:00 but the row comes back at midnight of the same day, so only the
    // date is stored.
    const QList<Attendance> days = controller.getAttendancesForUser(id, day(2023, 2, 1), day(2023, 2, 28));
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].id, saved.id);
    EXPECT_EQ(days[0].date, day(2023, 2, 10));
    EXPECT_EQ(days[0].status, AttendanceStatus::absent);
    EXPECT_FALSE(days[0].workedHours.has_value());
    EXPECT_FALSE(days[0].notes.has_value());
    EXPECT_FALSE(days[0].monthCalculated);
    // Read with raw SQL because the stored is_present column is not part of Attendance; an absent
    // day stores false.
    EXPECT_EQ(DatabaseHelper::getConnection()
                  ->execute("SELECT is_present FROM attendances WHERE id = @id", {{"id", saved.id}})
                  .scalar(),
              QVariant(false));
}

// The settled employee has one calculated and one open day in March yet is not counted, so a
// single calculated day in the month is enough to settle that employee.
TEST_F(HrRecordsTest, PendingPayrollCountsEmployeesWithNoClosedDay)
{
    const qint64 settled = employee("settled");
    const qint64 pending = employee("pending");
    const qint64 gone = employee("gone", "cashier");
    auto save = [&](qint64 userId, int d, bool calculated) {
        Attendance a;
        a.userId = userId;
        a.date = day(2023, 3, d);
        a.monthCalculated = calculated;
        controller.updateAttendance(a);
    };
    save(settled, 1, true);
    save(settled, 2, false);
    save(pending, 1, false);
    save(gone, 1, false);
    controller.deleteUser(gone);  // a deactivated cashier is not counted

    const QDateTime march = day(2023, 3, 15);
    // Passing an employee's id leaves that employee out, so counting without pending drops from 1
    // to 0; April has no days at all, so nothing is pending there either.
    EXPECT_EQ(controller.countEmployeesWithPendingPayroll(march, std::nullopt), 1);
    EXPECT_EQ(controller.countEmployeesWithPendingPayroll(march, pending), 0);
    EXPECT_EQ(controller.countEmployeesWithPendingPayroll(day(2023, 4, 1), std::nullopt), 0);

    // Marking the month sets the flag and a calculation time on pending's only March day, which
    // clears the last pending count.
    controller.markMonthCalculated(pending, march);
    EXPECT_EQ(controller.countEmployeesWithPendingPayroll(march, std::nullopt), 0);
    const QList<Attendance> days = controller.getAttendancesForUser(pending, day(2023, 3, 1), day(2023, 3, 31));
    ASSERT_EQ(days.size(), 1);
    EXPECT_TRUE(days[0].monthCalculated);
    EXPECT_TRUE(days[0].calculatedAt.has_value());
}

TEST_F(HrRecordsTest, PaymentsByPeriodAndTechnicianPayouts)
{
    const qint64 a = employee("tech_a", "technician");
    const qint64 b = employee("tech_b", "technician");
    controller.recordPayment(a, 1000, 2, 2023, QString("Salary"));
    // Payments recorded without a method or scope default to cash and general_hr, as the salary
    // checks below show.
    controller.recordPayment(a, 300, 2, 2023, std::nullopt, "cash", "service_technician");
    controller.recordPayment(b, 500.25, 2, 2023, QString("Service technician payout"), "ccp", "service_technician");

    const QList<Payment> history = controller.getPaymentHistory(a, 2, 2023);
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(controller.getPaymentHistory(a).size(), 2);
    EXPECT_TRUE(controller.getPaymentHistory(a, 2).isEmpty());  // a month without a year finds nothing
    EXPECT_TRUE(controller.getPaymentHistory(a, 3, 2023).isEmpty());
    // History order is not relied on; the salary is picked out by its scope.
    const Payment salary = history[0].paymentScope == "general_hr" ? history[0] : history[1];
    EXPECT_EQ(salary.amount, 1000.0);
    EXPECT_EQ(salary.notes, "Salary");
    EXPECT_EQ(salary.paymentMethod, "cash");
    EXPECT_FALSE(salary.transactionId.has_value());

    // The window spans an hour either side of now because payments are stamped when recorded, not
    // by their month and year.
    const QDateTime from = QDateTime::currentDateTime().addSecs(-3600);
    const QDateTime to = QDateTime::currentDateTime().addSecs(3600);
    // Three payments exist but only the two with the service_technician scope are counted; the
    // 1000 salary is left out, so a totals 300, not 1300.
    EXPECT_EQ(controller.getPaymentsInRange(from, to).size(), 2);
    const QList<Payment> forB = controller.getPaymentsInRange(from, to, {b});
    ASSERT_EQ(forB.size(), 1);
    EXPECT_EQ(forB[0].paymentMethod, "ccp");
    EXPECT_TRUE(controller.getPaymentsInRange(from.addDays(-2), from.addDays(-1)).isEmpty());

    // The comparison is order-sensitive and expects b's 500.25 before a's 300.
    EXPECT_EQ(controller.getPaymentTotalsByUser(from, to),
              (QList<QVariantMap>{{{"user_id", b}, {"total_paid", 500.25}, {"payment_count", qint64(1)}},
                                  {{"user_id", a}, {"total_paid", 300.0}, {"payment_count", qint64(1)}}}));
}
