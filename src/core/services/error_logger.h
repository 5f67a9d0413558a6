#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>

Q_DECLARE_LOGGING_CATEGORY(quillMarkError)
Q_DECLARE_LOGGING_CATEGORY(quillMarkInfo)

// Writes errors and information lines to the developer log, one entry per
// call, on the channels "quillMark.error" and "quillMark.info".
class ErrorLogger
{
public:
    // A null stackTrace is written as the word null.
    static void logError(const QString& error, const QString& context,
                         const QString& stackTrace = QString());
    static void logError(const std::exception& error, const QString& context,
                         const QString& stackTrace = QString());
    static void logInfo(const QString& message, const QString& context);

    // Uncaught errors of the view layer (installed by the entry point).
    static void handleViewError(const QString& exception, const QString& stack);

    // The entry texts, exposed so that their exact shape can be checked.
    static QString errorEntry(const QString& error, const QString& context,
                              const QString& stackTrace);
    static QString infoEntry(const QString& message, const QString& context);

    // Local time as ISO-8601 text without zone, milliseconds always shown.
    static QString timestamp();

    // A best-effort text of the calling thread's stack.
    static QString currentStackTrace();
};
