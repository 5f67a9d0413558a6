/*
 * Checks that ErrorLogger sends errors as critical messages in the quillMark.error category and
 * info as info messages in quillMark.info. Each entry is one brace-wrapped line of key: value
 * pairs ending in a millisecond timestamp. A scoped message handler collects what is logged during
 * the test.
 */
#include "core/services/error_logger.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Captured { QtMsgType type; QString category; QString message; };
// Set only while a LogCapture is alive; capture drops messages that arrive outside that window.
QList<Captured>* captured = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (captured) captured->append({type, QString::fromLatin1(context.category), message});
}

class LogCapture
{
public:
    // The previous handler is kept and reinstalled on destruction, so later tests log as before.
    LogCapture() { captured = &entries; previous = qInstallMessageHandler(capture); }
    ~LogCapture() { qInstallMessageHandler(previous); captured = nullptr; }
    QList<Captured> entries;
private:
    QtMessageHandler previous;
};

}  // namespace

TEST(ErrorLogger, EntriesGoToTheirChannelsInTheFixedShape)
{
    LogCapture log;
    ErrorLogger::logError(QStringLiteral("boom"), QStringLiteral("AppInitializer.initialize"));
    ErrorLogger::logInfo(QStringLiteral("started"), QStringLiteral("main.startup"));
    ErrorLogger::logError(QStringLiteral("bad"), QStringLiteral("X.y"), QStringLiteral("#0 frame"));
    ASSERT_EQ(log.entries.size(), 3);

    EXPECT_EQ(log.entries[0].type, QtCriticalMsg);
    EXPECT_EQ(log.entries[0].category, "quillMark.error");
    // Even with no stack trace passed, the error line carries stackTrace: null.
    const QRegularExpression errorShape(QStringLiteral(
        "^\\{level: error, context: AppInitializer\\.initialize, error: boom, stackTrace: null, "
        "timestamp: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\}$"));
    EXPECT_TRUE(errorShape.match(log.entries[0].message).hasMatch()) << log.entries[0].message.toStdString();

    EXPECT_EQ(log.entries[1].type, QtInfoMsg);
    EXPECT_EQ(log.entries[1].category, "quillMark.info");
    EXPECT_TRUE(log.entries[1].message.startsWith("{level: info, context: main.startup, message: started, timestamp: "));
    // Info lines leave the stackTrace key out entirely.
    EXPECT_FALSE(log.entries[1].message.contains("stackTrace"));

    EXPECT_TRUE(log.entries[2].message.contains("stackTrace: #0 frame,"));
}
