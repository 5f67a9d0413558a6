#pragma once

#include "features/pos/models/pos_terminal.h"

#include <QList>
#include <QString>
#include <optional>

// The display name of this PC's terminal for the home header: the one with
// the given id among the stored terminals, by its own name when set, else
// its machine name. Throws std::runtime_error when no terminal has that id.
class PosTerminalName
{
public:
    PosTerminalName() = delete;
    static QString from(const QList<PosTerminal>& terminals, std::optional<qint64> terminalId);
};
