/*
 * Tests NotificationService against a recording notifier that replaces the system tray. It covers
 * the 02:31 daily reminder time, de-duplication of urgent reminders, the update, sync and payroll
 * notifications, and the daily price reminder timer. WithNotifier installs the recorder on the
 * singleton before each test and detaches it afterwards. The daily-price test uses a test database
 * upgraded by the bundled migration scripts and runs a local event loop so the reminder timer can
 * fire.
 */
#include "core/services/notification_service.h"
#include "core/database/database_helper.h"
#include "core/utils/assets.h"
#include "support/test_database.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QtConcurrent>
#include <gtest/gtest.h>

namespace {

// Stands in for the system tray: keeps what would have been shown.
struct RecordingNotifier : DesktopNotifier
{
    QStringList applicationNames;
    QList<DesktopNotification> shown;
    void initialize(const QString& applicationName) override { applicationNames << applicationName; }
    void show(const DesktopNotification& notification) override { shown << notification; }
};

// Processes queued events and timers for the given time, since Qt timers fire only while an event
// loop runs.
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename Base>
class WithNotifier : public Base
{
protected:
    void SetUp() override { NotificationService::instance().setNotifier(&notifier); }
    // Detaching matters because the service is a singleton and the recorder is destroyed with the
    // fixture.
    void TearDown() override { NotificationService::instance().setNotifier(nullptr); }
    RecordingNotifier notifier;
};

using NotificationServiceTest = WithNotifier<::testing::Test>;
// The product list reads columns that the upgrade scripts add.
class DailyPriceReminderTest : public WithNotifier<DatabaseTest>
{
public:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        // QDir::Name sorts the scripts by file name, and that order is the order they run in.
        const QStringList scripts = QDir(QStringLiteral(":/assets/data")).entryList({"migrate_*.sql"}, QDir::Files, QDir::Name);
        for (const QString& script : scripts)
            connection()->executeScript(Assets::readText(QStringLiteral("assets/data/") + script));
    }
};

QDateTime at(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

}  // namespace

// The next run is 02:31 today if now is not past it, otherwise 02:31 tomorrow. An exact 02:31
// returns that same instant, and the cases cross a year end and a leap day.
TEST(NotificationSchedule, NextDailyReminderRun)
{
    const struct {
        QDateTime now;
        QDateTime next;
    } cases[] = {
        {at(2025, 3, 7, 2, 30), at(2025, 3, 7, 2, 31)},
        {at(2025, 3, 7, 2, 31), at(2025, 3, 7, 2, 31)},
        {at(2025, 3, 7, 2, 32), at(2025, 3, 8, 2, 31)},
        {at(2025, 3, 7, 0, 0), at(2025, 3, 7, 2, 31)},
        {at(2025, 12, 31, 23, 59, 59), at(2026, 1, 1, 2, 31)},
        {at(2024, 2, 28, 12, 0), at(2024, 2, 29, 2, 31)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotificationService::nextDailyReminderRun(c.now), c.next) << c.now.toString().toStdString();
}

TEST_F(NotificationServiceTest, UrgentRemindersOncePerIdAndCount)
{
    auto& service = NotificationService::instance();
    const auto reminder = [](const QString& id, int count, bool isInfo = false) {
        return ReminderNotice{id, id + QStringLiteral(" title"), id + QStringLiteral(" text"), isInfo, count};
    };
    // Within one call, repeats of an id and count show once and info reminders are not shown.
    // Across calls, an id shows again only when its count changes: low stock goes from 2 to 3,
    // debts stays at 1.
    service.notifyUrgentReminders({reminder("urgent-low-stock", 2), reminder("urgent-low-stock", 2),
                                   reminder("urgent-tip", 1, true), reminder("urgent-debts", 1)});
    service.notifyUrgentReminders({reminder("urgent-low-stock", 2), reminder("urgent-low-stock", 3),
                                   reminder("urgent-debts", 1)});

    const QString channel = QStringLiteral("price_update_channel");
    // Notification ids derive from the reminder id; they are non-negative and differ between ids.
    const int lowStock = NotificationService::reminderNotificationId("urgent-low-stock");
    const QList<DesktopNotification> expected = {
        {lowStock, "urgent-low-stock title", "urgent-low-stock text", channel},
        {NotificationService::reminderNotificationId("urgent-debts"), "urgent-debts title", "urgent-debts text",
         channel},
        {lowStock, "urgent-low-stock title", "urgent-low-stock text", channel},
    };
    EXPECT_EQ(notifier.shown, expected);
    EXPECT_GE(lowStock, 0);
    EXPECT_NE(lowStock, NotificationService::reminderNotificationId("urgent-debts"));
    EXPECT_EQ(notifier.applicationNames.size(), 3);  // set up before every notification
}

TEST_F(NotificationServiceTest, UpdateSyncAndPayrollNotifications)
{
    const struct {
        const char* changelog;
        const char* body;
    } bodies[] = {
        {"Faster sync\nFixes", "Version 3.0.0: Faster sync"},
        {"\n  Faster sync  \r\nFixes\n", "Version 3.0.0: Faster sync"},
        {"", "Version 3.0.0 is available. Open Quillmark to download."},
        {"  \n ", "Version 3.0.0 is available. Open Quillmark to download."},
    };
    // The body uses the first non-blank changelog line, trimmed, and a blank changelog falls back
    // to a fixed message.
    for (const auto& c : bodies) EXPECT_EQ(NotificationService::appUpdateBody(c.changelog, "3.0.0"), c.body);

    auto& service = NotificationService::instance();
    service.showAppUpdateNotification("Faster sync\nFixes", "3.0.0");
    service.showOnlineSyncSuccessNotification("Sync finished", "12 rows sent");
    const QDate day(2025, 3, 7);
    // maybeShow shows once per date: the repeat on the same day is suppressed, and the next day
    // shows again.
    PayrollReminderNotifier::maybeShow("Payroll", "Pay the staff", day);
    PayrollReminderNotifier::maybeShow("Payroll", "Pay the staff", day);
    PayrollReminderNotifier::maybeShow("Payroll", "Pay the staff", day.addDays(1));

    const QList<DesktopNotification> expected = {
        {9001, "Quillmark update available", "Version 3.0.0: Faster sync", "app_update_channel"},
        {91001, "Sync finished", "12 rows sent", "online_sync_channel"},
        {92001, "Payroll", "Pay the staff", "price_update_channel"},
        {92001, "Payroll", "Pay the staff", "price_update_channel"},
    };
    EXPECT_EQ(notifier.shown, expected);
}

TEST_F(DailyPriceReminderTest, OneTimerHoweverOftenItIsStarted)
{
    auto c = connection();
    // Of four products, three have daily_price_update and all but Unstocked get stock here. The
    // expected count is therefore 2, Tomatoes and Onions.
    const QVariant depot = c->execute("INSERT INTO depots (name) VALUES ('Main') RETURNING id").scalar();
    c->execute("INSERT INTO products (name, category_id, daily_price_update) VALUES "
               "('Tomatoes', 1, TRUE), ('Onions', 1, TRUE), ('Rice', 1, FALSE), ('Unstocked', 1, TRUE)");
    c->execute("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
               "SELECT id, @d, 5 FROM products WHERE name <> 'Unstocked'",
               {{"d", depot}});
    // What the home hands over: a count of the warehouse's daily-price products, on a worker.
    const qint64 depotId = depot.toLongLong();
    // The service gets this factory rather than a number. Each call starts a fresh count on a
    // worker thread that gets its connection through DatabaseHelper.
    auto count = [depotId] {
        return QtConcurrent::run([depotId]() -> qsizetype {
            return DatabaseHelper::getConnection()
                ->execute("SELECT count(*) FROM products p JOIN product_depot_stock s ON s.product_id = p.id "
                          "WHERE s.depot_id = @d AND p.daily_price_update AND p.is_active",
                          {{"d", depotId}})
                .scalar()
                .toLongLong();
        });
    };

    // Started by each build of the home, 200 ms before 02:31.
    auto& service = NotificationService::instance();
    // almostDue is passed as the current time, 200 ms before 02:31, so the reminder fires inside
    // the 700 ms loop below.
    const QDateTime almostDue(QDate::currentDate(), QTime(2, 30, 59, 800));
    // Three schedule calls must leave a single timer, so exactly one notification is expected.
    for (int build = 0; build < 3; ++build) service.scheduleDailyReminder(count, almostDue);
    EXPECT_TRUE(service.isDailyReminderScheduled());
    runEventLoopFor(700);

    const QList<DesktopNotification> once = {
        {0, "Daily Price Update", "Please update prices for 2 products.", "price_update_channel"}};
    EXPECT_EQ(notifier.shown, once);

    // A later rebuild keeps the running 24-hour timer.
    service.scheduleDailyReminder(count, almostDue);
    // No second notification within 500 ms shows that the new call did not start another timer for
    // the same 02:31.
    runEventLoopFor(500);
    EXPECT_EQ(notifier.shown, once);
    EXPECT_TRUE(service.isDailyReminderScheduled());
}
