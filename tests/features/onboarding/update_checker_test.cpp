/*
 * Tests the update checker: version parsing and comparison with the running version, changelog
 * bullets, fetching the version document with one retry, and the caching and announcement rules
 * built on it. A local HTTP server answers with a version document whose version announce sets.
 * The check address lives in InstallationSettings; SetUp resets the update state and points the
 * address at the server, and TearDown clears it.
 */
#include "features/onboarding/services/update_checker.h"

#include "core/config/installation_settings.h"
#include "support/local_http_server.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Points at the list that captureMessage fills while the test's handler is installed; when null,
// messages are dropped.
QStringList* capturedLines = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLines) capturedLines->append(message);
}

class UpdateCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetAppUpdateStateForTesting();
        announce("3.0.1");
        setAddress(server.baseUrl());
    }
    void TearDown() override { setAddress(QString()); }

    static void setAddress(const QString& address)
    {
        InstallationSettings::instance().setValue(QStringLiteral("maker/update_check_url"), address);
    }
    // The server answers with a document announcing the version, or with
    // the status alone.
    void announce(const QByteArray& version, int status = 200)
    {
        // The handler captures version and status by value, so it stays valid after announce
        // returns.
        server.setHandler([version, status](const LocalHttpServer::Request&) {
            LocalHttpServer::Response response;
            response.status = status;
            if (status == 200)
                response.body = R"({"version": ")" + version
                                + R"(", "download_url": "https://example.dz/setup.exe", "changelog": "Faster sync\nNew labels"})";
            return response;
        });
    }
    qsizetype requestCount() const { return server.requests().size(); }

    LocalHttpServer server;
};

TEST(UpdateVersions, NumbersAreComparedPartByPart)
{
    struct Case { const char* announced; int expected; };
    const Case cases[] = {
        {"3.0", 1}, {"2.10", 1}, {" V2.9.10 ", 1}, {"v3.0.1", 1}, {"2.9.9", 0}, {"2.9.9.1", 0},
        {"2.9.9-beta", -1}, {"2.9.8", -1}, {"1.99.99", -1}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(compareAppVersions(QString::fromLatin1(c.announced)), c.expected) << c.announced;
    // A suffix turns its part into 0, so 2.9.9-beta reads as 2.9.0 and counts as older, and
    // missing parts are filled with 0.
    EXPECT_EQ(parseAppVersion("2.9.9-beta"), QList<int>({2, 9, 0}));
    EXPECT_EQ(parseAppVersion("v4"), QList<int>({4, 0, 0}));
    EXPECT_FALSE(isNewerAppVersion("2.9.9.1"));
}

// Lines are trimmed and bulleted and blank lines dropped, but an empty or all-blank changelog
// comes back unchanged.
TEST(UpdateVersions, ChangelogLinesGetBullets)
{
    struct Case { const char* changelog; const char* shown; };
    const Case cases[] = {
        {"Faster sync", "• Faster sync"},
        {"Faster sync\n", "• Faster sync"},
        {"  Faster sync \n\n New labels", "• Faster sync\n• New labels"},
        {"", ""},
        {"  ", "  "},
    };
    for (const Case& c : cases) EXPECT_EQ(shapeChangelog(QString::fromUtf8(c.changelog)), QString::fromUtf8(c.shown)) << c.changelog;
}

TEST_F(UpdateCheckerTest, TheDocumentIsAskedForWithItsHeaders)
{
    const std::optional<AppUpdateInfo> release = fetchLatestAppUpdate(true);
    ASSERT_TRUE(release);
    EXPECT_EQ(*release, (AppUpdateInfo{"3.0.1", "https://example.dz/setup.exe", "Faster sync\nNew labels"}));
    // A newer release found by the fetch is cached.
    EXPECT_EQ(cachedAppUpdate(), release);

    ASSERT_EQ(requestCount(), 1);
    const LocalHttpServer::Request request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/version.json");
    EXPECT_EQ(request.headers.value("accept"), "application/json");
    // The agent string carries the running version.
    EXPECT_EQ(request.headers.value("user-agent"), "Quillmark-App/2.9.9");
    EXPECT_EQ(request.headers.value("cache-control"), "no-cache");

    // With no address set, nothing is requested and nothing is returned.
    setAddress(QString());
    EXPECT_FALSE(fetchVersionData());
    EXPECT_EQ(requestCount(), 1);
}

// An error status, a document without a changelog and non-JSON all fail; each is retried once
// after a pause, so the call takes at least 500 ms but under 1500.
TEST_F(UpdateCheckerTest, FailedAnswersAreTriedTwiceWithOnePause)
{
    struct Case { const char* what; LocalHttpServer::Response response; };
    const Case cases[] = {
        {"404", {404, "", "application/json", 0}},
        {"no changelog", {200, R"({"version": "3.0.1", "download_url": "https://example.dz/setup.exe"})", "application/json", 0}},
        {"not JSON", {200, "<html>", "text/html", 0}},
    };
    for (const Case& c : cases) {
        const qsizetype before = requestCount();
        server.setHandler([&](const LocalHttpServer::Request&) { return c.response; });
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(fetchVersionData()) << c.what;
        EXPECT_EQ(requestCount() - before, 2) << c.what;
        EXPECT_GE(clock.elapsed(), 500) << c.what;
        EXPECT_LT(clock.elapsed(), 1500) << c.what;
    }
}

TEST_F(UpdateCheckerTest, NoNetworkMeansASingleTry)
{
    // A port closed right after listening makes the connection fail at once.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    setAddress(QStringLiteral("http://127.0.0.1:%1/version.json").arg(port));

    QStringList lines;
    capturedLines = &lines;
    // The capturing handler is installed only around the call and the previous one restored right
    // after.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    QElapsedTimer clock;
    clock.start();
    const auto answer = fetchVersionData();
    const qint64 elapsed = clock.elapsed();
    qInstallMessageHandler(previous);
    capturedLines = nullptr;

    EXPECT_FALSE(answer);
    // A connection failure is not retried: the call ends under 450 ms, before the 500 ms pause,
    // and logs a single line.
    EXPECT_LT(elapsed, 450);
    EXPECT_EQ(lines, QStringList({"No internet connection for update check"}));
}

TEST_F(UpdateCheckerTest, ANewerReleaseIsRememberedForAnHourUnlessForced)
{
    // Within the hour the cached release answers without a request; forcing asks the server again.
    EXPECT_TRUE(fetchLatestAppUpdate());
    EXPECT_TRUE(fetchLatestAppUpdate());
    EXPECT_EQ(requestCount(), 1);
    EXPECT_TRUE(fetchLatestAppUpdate(true));
    EXPECT_EQ(requestCount(), 2);

    // A failed request keeps the release found before.
    announce("", 500);
    // A failed forced request still returns the release found before.
    EXPECT_EQ(fetchLatestAppUpdate(true)->version, "3.0.1");

    // No newer release: forgotten, and asked for again on every call.
    announce("2.9.9");
    // A result with nothing newer clears the cache, so every later call makes a request.
    EXPECT_FALSE(fetchLatestAppUpdate(true));
    EXPECT_FALSE(cachedAppUpdate());
    const qsizetype before = requestCount();
    EXPECT_FALSE(fetchLatestAppUpdate());
    EXPECT_FALSE(fetchLatestAppUpdate());
    EXPECT_EQ(requestCount() - before, 2);
}

TEST_F(UpdateCheckerTest, EachNewVersionIsAnnouncedOnce)
{
    struct Tick { QByteArray version; int status; bool announced; };
    const Tick ticks[] = {
        {"3.0.0", 200, true},
        {"3.0.0", 200, false},
        {"3.0.1", 200, true},
        {"", 404, false},       // the remembered 3.0.1 again
        {"2.9.9", 200, false},  // nothing newer: the announced version is forgotten
        {"3.0.1", 200, true},
    };
    // A version is announced only the first time it is seen. A 404 falls back to the remembered
    // 3.0.1, already announced. Nothing newer clears that memory, so 3.0.1 is announced again.
    for (const Tick& t : ticks) {
        announce(t.version, t.status);
        EXPECT_EQ(shouldNotifyForAppUpdate(), t.announced) << t.version.constData() << " " << t.status;
    }
}

}  // namespace
