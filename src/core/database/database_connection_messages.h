#pragma once

#include <QString>

// Turns connection errors into the texts shown on the login screen and the
// warehouse list (English only).
class DatabaseConnectionMessages
{
public:
    static QString friendly(const QString& errorText);
    static bool isConnectionRefused(const QString& errorText);
    static bool isDatabaseCorrupted(const QString& errorText);
    // The session went away under a statement (server restarted or stopped).
    static bool isConnectionLost(const QString& errorText);
};
