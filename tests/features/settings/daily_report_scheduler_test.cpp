/*
 * Tests DailyReportScheduler against a local HTTP server set as the mail API address, with a clock
 * fixed by setClock so due checks depend only on now. SetUp saves the mail settings for TearDown
 * to restore, resets the cached store profile and recreates two depots with ids 1 and 2. enable()
 * turns sending on for 08:30 with two recipients, and check() runs one checkAndSend and reports
 * whether a report went out. Tests read back the requests the server received and the
 * last_email_sent column.
 */
#include "core/config/installation_settings.h"
#include "core/constants/store_details.h"
#include "core/database/database_helper.h"
#include "features/settings/services/daily_report_scheduler.h"
#include "support/local_http_server.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Read through a fresh connection, so this is what the table holds rather than a cached profile.
QVariantMap storedRow()
{
    return DatabaseHelper::getNewFreshConnection()->execute("SELECT * FROM store_details WHERE id = 1").first();
}

// The single message of a request to the mail API.
QJsonObject messageOf(const LocalHttpServer::Request& request)
{
    // The body's Messages array carries one message; the first entry is taken.
    return QJsonDocument::fromJson(request.body).object().value("Messages").toArray().at(0).toObject();
}

// Runs one check and waits for its outcome.
bool check(DailyReportScheduler& scheduler)
{
    // False both when the run times out and when it ends without sending.
    QFuture<bool> run = scheduler.checkAndSend();
    EXPECT_TRUE(waitFor([&] { return run.isFinished(); }, 15000));
    return run.isFinished() && run.result();
}

}  // namespace

class DailyReportSchedulerTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // Runs twice: first to load the profile so resetToDefaults can write defaults, then so the
        // cached profile is reread from the reset row.
        StoreDetails::resetForTesting();
        StoreDetails::initialize();
        StoreDetails::resetToDefaults();
        StoreDetails::resetForTesting();
        StoreDetails::initialize();
        // RESTART IDENTITY gives the two depots ids 1 and 2, which enable() uses.
        connection()->execute("TRUNCATE depots RESTART IDENTITY CASCADE");
        connection()->execute("INSERT INTO depots (name) VALUES ('Magasin Centre'), ('Dépôt Bab Ezzouar')");
        // Each mail setting is saved before being overwritten; TearDown writes it back.
        for (const char* key : {"mail/api_base_url", "mail/api_key", "mail/api_secret", "mail/sender_email"})
            saved.insert(QString::fromLatin1(key), InstallationSettings::instance().value(QString::fromLatin1(key)));
        InstallationSettings::instance().setValue("mail/api_base_url", server.baseUrl() + "/");
        InstallationSettings::instance().setValue("mail/api_key", "0123456789abcdef0123456789abcdef");
        InstallationSettings::instance().setValue("mail/api_secret", "fedcba9876543210fedcba9876543210");
        InstallationSettings::instance().setValue("mail/sender_email", "shop@example.com");
        // Clears state left by earlier tests before fixing the clock to now, which tests move
        // forward.
        scheduler().resetForTesting();
        scheduler().setClock([this] { return now; });
    }
    void TearDown() override
    {
        scheduler().resetForTesting();
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            InstallationSettings::instance().setValue(it.key(), it.value());
    }

    static DailyReportScheduler& scheduler() { return DailyReportScheduler::instance(); }

    // Switched on at 08:30 for two recipients: everything, and the second
    // warehouse only.
    void enable()
    {
        StoreDetailsUpdate u;
        u.autoSendEmailsEnabled = true;
        // Only the time of day counts: the first test finds a schedule dated 2000-01-01 due on
        // 2026-03-10.
        u.sheduleTimeToSendEmails = QDateTime(QDate(2000, 1, 1), QTime(8, 30));
        u.recipientsEmails = QVariantList{
            QVariantMap{{"email", "owner@example.com"}, {"name", "Owner"}},
            QVariantMap{{"email", "depot@example.com"}, {"name", "Depot"}, {"includeAllDepots", false},
                        {"depotIds", QVariantList{2}}}};
        StoreDetails::update(u);
    }

    // 08:30:12 on 2026-03-10, inside the scheduled minute.
    QDateTime now{QDate(2026, 3, 10), QTime(8, 30, 12)};
    QMap<QString, QString> saved;
    LocalHttpServer server;
};

TEST_F(DailyReportSchedulerTest, DueOnlyInTheSetMinuteWhenSwitchedOnAndNotSentToday)
{
    StoreProfile on;
    on.autoSendEmailsEnabled = true;
    on.sheduleTimeToSendEmails = QDateTime(QDate(2000, 1, 1), QTime(8, 30));
    StoreProfile off = on;
    off.autoSendEmailsEnabled = false;
    StoreProfile noTime = on;
    noTime.sheduleTimeToSendEmails = QDateTime();
    StoreProfile sentToday = on;
    sentToday.lastEmailSent = QDateTime(QDate(2026, 3, 10), QTime(0, 5));
    StoreProfile sentYesterday = on;
    sentYesterday.lastEmailSent = QDateTime(QDate(2026, 3, 9), QTime(8, 30));
    const QDate day(2026, 3, 10);
    struct Case { const char* name; const StoreProfile& profile; QTime at; bool due; };
    // Due only from 08:30:00 to 08:30:59, with sending on, a time stored and no send dated today.
    // A send at 00:05 today blocks it; one yesterday does not.
    const Case cases[] = {
        {"in the minute", on, QTime(8, 30, 12), true},
        {"a second before", on, QTime(8, 29, 59), false},
        {"the minute after", on, QTime(8, 31, 5), false},
        {"another hour", on, QTime(9, 30, 0), false},
        {"switched off", off, QTime(8, 30, 12), false},
        {"no time stored", noTime, QTime(8, 30, 12), false},
        {"already sent today", sentToday, QTime(8, 30, 12), false},
        {"sent yesterday", sentYesterday, QTime(8, 30, 12), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DailyReportScheduler::isDue(c.profile, QDateTime(day, c.at)), c.due) << c.name;
}

TEST_F(DailyReportSchedulerTest, SendsYesterdaysReportOncePerRecipientWithTheirWarehousesAndRecordsTheDay)
{
    enable();
    // One run sends one request per recipient, in recipient order.
    ASSERT_TRUE(check(scheduler()));

    const QList<LocalHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    const QJsonObject toOwner = messageOf(requests[0]);
    const QJsonObject toDepot = messageOf(requests[1]);
    EXPECT_EQ(toOwner.value("To").toArray().at(0).toObject().value("Email").toString(), "owner@example.com");
    // Sent on the 10th, the report covers the previous day, the 9th.
    EXPECT_TRUE(toOwner.value("Subject").toString().contains("2026-03-09"));
    EXPECT_TRUE(toOwner.value("HTMLPart").toString().contains("Magasin Centre"));
    EXPECT_TRUE(toOwner.value("HTMLPart").toString().contains("Dépôt Bab Ezzouar"));
    EXPECT_FALSE(toDepot.value("HTMLPart").toString().contains("Magasin Centre"));
    EXPECT_TRUE(toDepot.value("HTMLPart").toString().contains("Dépôt Bab Ezzouar"));

    // The run's own time is stored both in the row and in the cached profile.
    EXPECT_EQ(storedRow().value("last_email_sent").toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(8, 30, 12)));
    EXPECT_EQ(StoreDetails::current().lastEmailSent.date(), QDate(2026, 3, 10));

    // A second check in the minute, and a restart in it, send nothing more.
    now = now.addSecs(30);
    EXPECT_FALSE(check(scheduler()));
    StoreDetails::resetForTesting();
    StoreDetails::initialize();
    scheduler().resetForTesting();
    scheduler().setClock([this] { return now; });
    EXPECT_FALSE(check(scheduler()));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(DailyReportSchedulerTest, ASecondPcThatHasNotSeenTheSendDoesNotSendAgain)
{
    enable();
    // Another PC on the same database has just sent today's report; this
    // one still holds the profile it read at start.
    connection()->execute("UPDATE store_details SET last_email_sent = '2026-03-10 08:30:02' WHERE id = 1");
    // The cached profile has not seen the other PC's update.
    ASSERT_FALSE(StoreDetails::current().lastEmailSent.isValid());

    // Before sending, the scheduler rereads the row and finds today's send. It sends nothing and
    // refreshes the cached profile.
    EXPECT_FALSE(check(scheduler()));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(StoreDetails::current().lastEmailSent, QDateTime(QDate(2026, 3, 10), QTime(8, 30, 2)));
}

TEST_F(DailyReportSchedulerTest, AFailedRunRecordsNothingAndTheNextDaysRunGoesOut)
{
    enable();
    // Every request gets a 503.
    server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response{503, R"({"ErrorMessage":"down"})", "application/json", 0};
    });
    bool finishedSent = true;
    // SingleShotConnection drops the hook after its first call, so later runs leave finishedSent
    // alone.
    QObject::connect(&scheduler(), &DailyReportScheduler::runFinished, &scheduler(),
                     [&](bool sent) { finishedSent = sent; }, Qt::SingleShotConnection);
    EXPECT_FALSE(check(scheduler()));
    EXPECT_FALSE(finishedSent);
    // Both recipients are still tried after the first failure.
    EXPECT_EQ(server.requests().size(), 2);
    // Nothing is recorded and the scheduler is idle again, so a later day can send.
    EXPECT_TRUE(storedRow().value("last_email_sent").isNull());
    EXPECT_FALSE(scheduler().isBusy());

    // Later that day nothing is tried again; the next day's run is.
    now = QDateTime(QDate(2026, 3, 10), QTime(8, 31, 5));
    EXPECT_FALSE(check(scheduler()));
    server.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::Response{200, "{}", "application/json", 0}; });
    // The next day at 08:30:01 is due, and its report covers the 10th.
    now = QDateTime(QDate(2026, 3, 11), QTime(8, 30, 1));
    EXPECT_TRUE(check(scheduler()));
    ASSERT_EQ(server.requests().size(), 4);
    EXPECT_TRUE(messageOf(server.requests()[2]).value("Subject").toString().contains("2026-03-10"));
}
