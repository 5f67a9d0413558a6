/*
 * Sorts raw connection error texts into three kinds (damaged database, server not reachable,
 * session lost) by case-insensitive substring matches, and friendly maps each kind to a fixed
 * message for the user. Each predicate lower-cases the text once and tests its markers in turn.
 * friendly tries the kinds in a fixed order and otherwise strips known wrapper prefixes, so the
 * text shown is the underlying error.
 */
#include "core/database/database_connection_messages.h"

bool DatabaseConnectionMessages::isDatabaseCorrupted(const QString& errorText)
{
    // The markers are all written in lower case, so lowering the input is what makes the match
    // case-insensitive.
    const QString text = errorText.toLower();
    return text.contains(QLatin1String("xx001")) || text.contains(QLatin1String("invalid page in block"))
           || text.contains(QLatin1String("invalid page in relation"));
}

bool DatabaseConnectionMessages::isConnectionRefused(const QString& errorText)
{
    const QString text = errorText.toLower();
    // Time-outs count as refused here, so a server that never answers gets the same "not running"
    // message as one that rejects the connection.
    return text.contains(QLatin1String("refused")) || text.contains(QLatin1String("errno = 1225"))
           || text.contains(QLatin1String("network is unreachable"))
           || text.contains(QLatin1String("timed out"))
           // libpq's wording of a connect time-out
           || text.contains(QLatin1String("timeout expired"));
}

bool DatabaseConnectionMessages::isConnectionLost(const QString& errorText)
{
    // libpq's and the server's words for a session that went away under a
    // statement (server restart, terminated backend, dropped network).
    static const char* const markers[] = {
        "server closed the connection unexpectedly", "terminating connection due to administrator command",
        "no connection to the server", "could not receive data from server", "could not send data to server",
        "connection to server was lost", "the database system is shutting down",
        "the database system is starting up", "the database system is in recovery mode",
    };
    const QString text = errorText.toLower();
    for (const char* marker : markers) {
        if (text.contains(QLatin1String(marker))) return true;
    }
    return false;
}

QString DatabaseConnectionMessages::friendly(const QString& errorText)
{
    // The order decides ties: a text matching several kinds gets the earliest message, so damage
    // wins over refused and refused wins over lost.
    if (isDatabaseCorrupted(errorText))
        return QStringLiteral("The local Quillmark database is damaged. Run the latest Quillmark installer: "
                              "it repairs a damaged new installation automatically.");
    if (isConnectionRefused(errorText))
        return QStringLiteral("Local database is not running. Start the Quillmark PostgreSQL service, then tap Retry.");
    if (isConnectionLost(errorText))
        return QStringLiteral("The connection to the database was lost. Check that the Quillmark PostgreSQL service "
                              "is running, then try again.");
    const QLatin1String socket("SocketException: ");
    if (errorText.startsWith(socket)) return errorText.mid(socket.size());
    const QLatin1String login("Error logging in: ");
    // Unlike the socket prefix, the login prefix is stripped and the rest classified again, so
    // "Error logging in: Connection refused" becomes the not-running message.
    if (errorText.startsWith(login)) return friendly(errorText.mid(login.size()));
    return errorText;
}
