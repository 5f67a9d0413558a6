/*
 * Returns the trimmed display name of the terminal matching the id; an absent or unmatched id
 * throws std::runtime_error.
 */
#include "features/home/services/pos_terminal_name.h"

#include <stdexcept>

QString PosTerminalName::from(const QList<PosTerminal>& terminals, std::optional<qint64> terminalId)
{
    if (terminalId) {
        for (const PosTerminal& terminal : terminals)
            if (terminal.id == *terminalId) return terminal.displayName().trimmed();
    }
    throw std::runtime_error("POS terminal not found");
}
