#include "features/home/services/pos_terminal_name.h"

#include "features/pos/controllers/pos_controller.h"

#include <stdexcept>

QString PosTerminalName::load(std::optional<qint64> terminalId)
{
    PosController controller;
    struct Release
    {
        PosController& controller;
        ~Release() { controller.closeConnection(); }
    } release{controller};

    const QList<PosTerminal> terminals = controller.getAllPosTerminals();
    if (terminalId) {
        for (const PosTerminal& terminal : terminals)
            if (terminal.id == *terminalId) return terminal.displayName().trimmed();
    }
    throw std::runtime_error("POS terminal not found");
}
