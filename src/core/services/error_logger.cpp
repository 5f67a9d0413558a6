/*
 * Writes error and info entries to two Qt logging categories, each entry a single line in braces
 * with a millisecond local timestamp. Values are inserted as they are, without quoting or
 * escaping.
 */
#include "core/services/error_logger.h"

#include <QDateTime>
#include <QStringList>
#include <execinfo.h>
#include <cstdlib>

Q_LOGGING_CATEGORY(quillMarkError, "quillMark.error")
Q_LOGGING_CATEGORY(quillMarkInfo, "quillMark.info")

QString ErrorLogger::timestamp()
{
    // T is not a format letter, so Qt writes it literally between the date and the time.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString ErrorLogger::errorEntry(const QString& error, const QString& context,
                                const QString& stackTrace)
{
    // Context comes first in the text although it is the second parameter; a null stack trace is
    // written as null, while an empty one stays empty.
    return QStringLiteral("{level: error, context: %1, error: %2, stackTrace: %3, timestamp: %4}")
        .arg(context, error, stackTrace.isNull() ? QStringLiteral("null") : stackTrace, timestamp());
}

QString ErrorLogger::infoEntry(const QString& message, const QString& context)
{
    return QStringLiteral("{level: info, context: %1, message: %2, timestamp: %3}")
        .arg(context, message, timestamp());
}

void ErrorLogger::logError(const QString& error, const QString& context, const QString& stackTrace)
{
    qCCritical(quillMarkError).noquote() << errorEntry(error, context, stackTrace);
}

void ErrorLogger::logError(const std::exception& error, const QString& context,
                           const QString& stackTrace)
{
    logError(QString::fromUtf8(error.what()), context, stackTrace);
}

void ErrorLogger::logInfo(const QString& message, const QString& context)
{
    qCInfo(quillMarkInfo).noquote() << infoEntry(message, context);
}

void ErrorLogger::handleViewError(const QString& exception, const QString& stack)
{
    logError(exception, QStringLiteral("Qt.viewError"), stack);
}

QString ErrorLogger::currentStackTrace()
{
    void* frames[48];
    // Up to 48 frames; backtrace_symbols returns one malloc'd block, freed below with std::free.
    const int count = backtrace(frames, 48);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return QString();
    QStringList lines;
    // Frame 0 is this function itself and is skipped, so the caller is numbered #0.
    for (int n = 1; n < count; ++n) lines << QStringLiteral("#%1 %2").arg(QString::number(n - 1), QString::fromLocal8Bit(symbols[n]));
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}
