/*
 * Tests the audit trail that AuditService keeps as a JSON-lines file in the documents folder. It
 * covers the exact line written per call, the choice of actor, the cap on kept lines, concurrent
 * appends, tolerant loading and the Markdown export. The fixture points the XDG documents folder
 * into the config location for the suite and removes that setting afterwards. Each test starts
 * with no audit file and no signed-in user. log returns a future that tests wait on before reading
 * the file, and loadEntries yields entries newest first.
 */
#include "core/constants/store_details.h"
#include "core/services/audit_service.h"
#include "core/models/user.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Points the documents folder into the test sandbox for this suite.
class AuditTrailTest : public ::testing::Test
{
public:
    // Writing user-dirs.dirs makes QStandardPaths resolve the documents location to a sibling of
    // the config folder, so the audit file is created there.
    static void SetUpTestSuite()
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        documents_ = QDir(config).absoluteFilePath(QStringLiteral("../documents"));
        QDir().mkpath(config);
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(QDir::cleanPath(documents_)) + "\"\n");
    }
    static void TearDownTestSuite()
    {
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                      + QStringLiteral("/user-dirs.dirs"));
    }

protected:
    void SetUp() override
    {
        // If the path did not resolve into that folder, this fatal assertion ends SetUp, so the
        // test body does not run and nothing is removed or written.
        ASSERT_EQ(AuditService::filePath(), QDir::cleanPath(documents_) + QStringLiteral("/audit_log.jsonl"));
        QFile::remove(AuditService::filePath());
        // The service is a singleton, so a user signed in by an earlier test must be cleared.
        AuditService::instance().setCurrentUser(std::nullopt);
    }

    static QByteArray fileBytes()
    {
        QFile file(AuditService::filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QList<QByteArray> fileLines()
    {
        QList<QByteArray> lines = fileBytes().split('\n');
        lines.removeLast();  // after the final "\n"
        return lines;
    }
    static void writeFile(const QByteArray& bytes)
    {
        QFile file(AuditService::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Blocks on the future returned by loadEntries.
    static QList<AuditLogEntry> load() { return AuditService::instance().loadEntries().result(); }

    static QString documents_;
};

QString AuditTrailTest::documents_;

// Only id, username and email are set, which is all the actor tests vary.
User account(qint64 id, const QString& username, const QString& email)
{
    User user;
    user.id = id;
    user.username = username;
    user.email = email;
    return user;
}

}  // namespace

TEST_F(AuditTrailTest, WritesOneJsonLineInFieldOrder)
{
    AuditService::instance().setCurrentUser(account(7, QStringLiteral("amina"), QStringLiteral("a@shop.dz")));
    const QVariantMap details{{"name", "Lait"}, {"price", 120}, {"tags", QVariantList{"daily"}}};
    // The third and fourth arguments are entity id and entity type, matching "entityId":"12" and
    // "entityType":"product" in the pattern below.
    AuditService::instance().log("create", "Created product Lait", "12", "product", details).waitForFinished();

    const QByteArray bytes = fileBytes();
    ASSERT_TRUE(bytes.endsWith('\n'));
    ASSERT_EQ(bytes.count('\n'), 1);
    // The pattern fixes the key order, a 16-digit id, a local timestamp with milliseconds and no
    // zone, details as nested JSON, and exactly one trailing newline.
    const QRegularExpression shape(QString::fromUtf8(
        R"re(^\{"id":"(\d{16})","action":"create","entityType":"product","entityId":"12",)re"
        R"re("description":"Created product Lait","actorName":"amina","actorId":7,)re"
        R"re("createdAt":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}",)re"
        R"re("details":\{"name":"Lait","price":120,"tags":\["daily"\]\}\}\n$)re"));
    const auto match = shape.match(QString::fromUtf8(bytes));
    ASSERT_TRUE(match.hasMatch()) << bytes.constData();

    const QList<AuditLogEntry> entries = load();
    ASSERT_EQ(entries.size(), 1);
    const AuditLogEntry& entry = entries.first();
    EXPECT_EQ(entry.id, match.captured(1));
    EXPECT_EQ(entry.actorId, 7);
    EXPECT_EQ(entry.details, details);
    EXPECT_LE(qAbs(entry.createdAt.secsTo(QDateTime::currentDateTime())), 5);
    // toMap and fromMap must be inverses for a loaded entry.
    EXPECT_EQ(AuditLogEntry::fromMap(entry.toMap()), entry);
}

TEST_F(AuditTrailTest, ActorIsTheSignedInUserElseSystem)
{
    // The actor name falls back from username to email to "System". actorId is null only when no
    // user is signed in.
    const struct {
        std::optional<User> user;
        const char* actor;
    } cases[] = {
        {account(3, "karim", "k@shop.dz"), R"("actorName":"karim","actorId":3,)"},
        {account(4, "", "nadia@shop.dz"), R"("actorName":"nadia@shop.dz","actorId":4,)"},
        {std::nullopt, R"("actorName":"System","actorId":null,)"},
    };
    for (const auto& c : cases) {
        QFile::remove(AuditService::filePath());
        AuditService::instance().setCurrentUser(c.user);
        AuditService::instance().log("backup_export", "Created database backup", "database", "system").waitForFinished();
        EXPECT_TRUE(fileBytes().contains(c.actor)) << fileBytes().constData();
        // Leaving details out writes an empty object rather than dropping the key.
        EXPECT_TRUE(fileBytes().contains(R"("details":{}})"));
    }
}

TEST_F(AuditTrailTest, KeepsTheNewest500Lines)
{
    auto& audit = AuditService::instance();
    QFuture<void> last;
    // Only the last future is awaited, so the test relies on the writes finishing in call order.
    for (int n = 0; n < 500; ++n) last = audit.log("update", QStringLiteral("Entry %1").arg(n), "1", "product");
    last.waitForFinished();
    ASSERT_EQ(fileLines().size(), 500);
    EXPECT_TRUE(fileLines().first().contains("\"Entry 0\""));

    // The 501st call pushes out Entry 0. The file stays at 500 lines, Entry 1 is now the oldest,
    // and the file still ends with a complete line.
    audit.log("update", "Entry 500", "1", "product").waitForFinished();
    const QByteArray bytes = fileBytes();
    const QList<QByteArray> lines = fileLines();
    EXPECT_EQ(lines.size(), 500);
    EXPECT_EQ(bytes.count('\n'), 500);
    EXPECT_TRUE(bytes.endsWith("}\n"));
    EXPECT_TRUE(lines.first().contains("\"Entry 1\""));
    EXPECT_TRUE(lines.last().contains("\"Entry 500\""));
    EXPECT_EQ(load().first().description, "Entry 500");
}

TEST_F(AuditTrailTest, ConcurrentLogsAreAllKept)
{
    // Near the limit, so that trims rewrite the file while others append.
    QByteArray old;
    // 450 old lines plus 8 × 40 new ones make 770, past the cap, so the file must end at exactly
    // maxEntries lines.
    for (int n = 0; n < 450; ++n) old += R"({"id":"1","description":"old"})" "\n";
    writeFile(old);
    constexpr int threads = 8;
    constexpr int perThread = 40;
    std::vector<QFuture<void>> futures(threads * perThread);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Each thread fills only its own slots, at index t * perThread + n, so no future slot is
        // written twice.
        workers.emplace_back([t, &futures] {
            for (int n = 0; n < perThread; ++n)
                futures[t * perThread + n] =
                    AuditService::instance().log("update", QStringLiteral("T%1-%2").arg(t).arg(n), "1", "client");
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (QFuture<void>& future : futures) future.waitForFinished();

    const QList<QByteArray> lines = fileLines();
    ASSERT_EQ(lines.size(), AuditService::maxEntries);
    QSet<QString> descriptions;
    for (const QByteArray& line : lines) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        // Every kept line must parse as a JSON object, which would fail if two appends had
        // interleaved.
        ASSERT_TRUE(doc.isObject()) << line.constData();
        descriptions.insert(doc.object().value("description").toString());
    }
    // All 320 distinct new descriptions must survive; only old lines may have been trimmed away.
    descriptions.remove(QStringLiteral("old"));
    EXPECT_EQ(descriptions.size(), threads * perThread);
}

TEST_F(AuditTrailTest, LoadingSkipsMalformedLinesAndDefaultsMissingValues)
{
    // Seven lines: one full entry, a JSON array, plain text, a blank line, an actorId of the wrong
    // type, details as an array, and an entry whose createdAt cannot be parsed.
    writeFile(R"({"id":"1","action":"create","entityType":"client","entityId":"5","description":"Created client Ali","actorName":"amina","actorId":2,"createdAt":"2025-03-07T14:05:09.123456","details":{"name":"Ali"}})"
              "\n[1,2]\nnot json at all\n   \n"
              R"({"id":"2","action":"delete","actorId":"two"})" "\n"
              R"({"id":"3","details":[]})" "\n"
              R"({"id":"4","action":"delete","createdAt":"yesterday"})" "\n");
    const QList<AuditLogEntry> entries = load();
    // Only ids 1 and 4 remain. A wrongly typed actorId or details drops the whole line, while a
    // bad createdAt and missing keys take defaults.
    ASSERT_EQ(entries.size(), 2);

    const AuditLogEntry& newest = entries.at(0);
    EXPECT_EQ(newest.id, "4");
    EXPECT_EQ(newest.actorName, "System");
    EXPECT_EQ(newest.actorId, std::nullopt);
    EXPECT_EQ(newest.entityType, "");
    EXPECT_TRUE(newest.details.isEmpty());
    // The unparseable createdAt is replaced by the time of loading.
    EXPECT_LE(qAbs(newest.createdAt.secsTo(QDateTime::currentDateTime())), 5);

    const AuditLogEntry& oldest = entries.at(1);
    EXPECT_EQ(oldest.description, "Created client Ali");
    // Six fractional digits are read down to milliseconds, giving 123.
    EXPECT_EQ(oldest.createdAt, QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 123)));
    EXPECT_EQ(oldest.details.value("name").toString(), "Ali");
}

TEST_F(AuditTrailTest, MarkdownExport)
{
    const QString exportedLine = QStringLiteral("- **Exported:** DATE\n");
    // The Exported line carries the current time, so it is matched against a pattern and then
    // replaced with a fixed placeholder before comparing.
    const auto masked = [](QString text) {
        static const QRegularExpression exported(QString::fromUtf8(R"(- \*\*Exported:\*\* \d\d \w{3} \d{4} • \d\d:\d\d\n)"));
        EXPECT_TRUE(exported.match(text).hasMatch()) << text.toStdString();
        return text.replace(exported, QStringLiteral("- **Exported:** DATE\n"));
    };
    const QString head = QStringLiteral("# Quillmark Audit Trail\n\n") + exportedLine + QStringLiteral("- **Store:** ")
                         + StoreDetails::current().storeName;

    EXPECT_EQ(masked(AuditService::exportToMarkdown({})),
              head + "\n- **Entries:** 0\n\n---\n\n_No audit entries._\n");

    AuditLogEntry plain;
    plain.action = "delete";
    plain.entityType = "product";
    plain.entityId = "9";
    plain.description = "Deleted product #9";
    plain.createdAt = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9));
    AuditLogEntry detailed = plain;
    detailed.action = "db_connection_update";
    detailed.entityType = "database";
    detailed.actorName = "amina";
    // detailed is a copy of plain, so it shares the entity id, description and time. Only action,
    // type, actor and details differ.
    detailed.details = {{"host", "10.0.0.2"}, {"port", 5433}, {"depots", QVariantList{1, QVariantMap{}}}};
    // Entries appear in the order passed, and details print as indented JSON with sorted keys. An
    // empty actorName shows as System, and each entry is followed by a rule.
    EXPECT_EQ(masked(AuditService::exportToMarkdown({detailed, plain})),
              head + "\n- **Entries:** 2\n\n---\n\n"
                     "## db_connection_update — database\n\n"
                     "- **Date:** 07 Mar 2025 • 14:05\n- **Actor:** amina\n- **Entity ID:** 9\n"
                     "- **Description:** Deleted product #9\n\n"
                     "```json\n{\n  \"depots\": [\n    1,\n    {}\n  ],\n  \"host\": \"10.0.0.2\",\n  \"port\": 5433\n}\n```\n\n"
                     "---\n\n"
                     "## delete — product\n\n"
                     "- **Date:** 07 Mar 2025 • 14:05\n- **Actor:** System\n- **Entity ID:** 9\n"
                     "- **Description:** Deleted product #9\n\n"
                     "```json\n{}\n```\n\n"
                     "---");

    // The default base name stamps the date as eight digits and the time as six.
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8(R"(^audit_trail_\d{8}_\d{6}$)"))
                    .match(AuditService::defaultExportBaseName())
                    .hasMatch());
}
