#pragma once

#include <QVariant>
#include <optional>

// This PC's point-of-sale terminal, as start-up found it: the id that comes
// with the "/login" route. The login screen writes the terminal session
// with it; without an id no session is written.
class CurrentTerminal
{
public:
    CurrentTerminal() = delete;

    static std::optional<qint64> id();
    static void set(std::optional<qint64> id);
    // The argument of "/login": a terminal id replaces the one held; an
    // empty argument (a return to the login from inside the program) keeps
    // it.
    static void takeRouteArgument(const QVariant& argument);
};
