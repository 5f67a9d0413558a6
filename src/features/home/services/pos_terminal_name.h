#pragma once

#include <QString>
#include <optional>

// The display name of this PC's terminal for the home header: the stored
// terminals are read and the one with the given id is named (its own name
// when set, else its machine name). Throws std::runtime_error when no
// terminal has that id or the read fails; the terminal registry's
// connection is released in every case.
class PosTerminalName
{
public:
    PosTerminalName() = delete;
    static QString load(std::optional<qint64> terminalId);
};
