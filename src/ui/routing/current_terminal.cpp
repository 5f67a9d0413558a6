/*
 * Keeps the terminal id in one function-local static that id() reads and both setters write.
 */
#include "ui/routing/current_terminal.h"

namespace {

std::optional<qint64>& slot()
{
    static std::optional<qint64> id;
    return id;
}

}  // namespace

std::optional<qint64> CurrentTerminal::id()
{
    return slot();
}

void CurrentTerminal::set(std::optional<qint64> id)
{
    slot() = id;
}

void CurrentTerminal::takeRouteArgument(const QVariant& argument)
{
    if (!argument.isValid() || argument.isNull()) return;
    bool ok = false;
    const qint64 id = argument.toLongLong(&ok);
    // A zero, negative or non-numeric argument leaves the held id as it was.
    if (ok && id > 0) slot() = id;
}
