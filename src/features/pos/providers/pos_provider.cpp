#include "features/pos/providers/pos_provider.h"

#include "core/platform/windows_machine_identity.h"

PosProvider::PosProvider(QObject* parent) : QObject(parent) {}

PosProvider::~PosProvider()
{
    dispose();
}

void PosProvider::loadPosTerminals(const QString& searchQuery)
{
    isLoading_ = true;
    error_.reset();
    emit changed();
    try {
        posTerminals_ = controller_.getAllPosTerminals(searchQuery);
    } catch (const std::exception&) {
        error_ = QStringLiteral("An error occurred");
    }
    isLoading_ = false;
    emit changed();
}

bool PosProvider::checkDeviceActive(const QString& environmentName, const QString& hardwareName)
{
    loadPosTerminals();
    if (error_) return false;
    return deviceActiveState(posTerminals_, environmentName, hardwareName);
}

bool PosProvider::deviceActiveState(const QList<PosTerminal>& terminals, const QString& environmentName,
                                    const QString& hardwareName)
{
    const QString environment = trimWindowsMachineName(environmentName);
    const QString hardware = trimWindowsMachineName(hardwareName);
    for (const PosTerminal& terminal : terminals) {
        if (!environment.isEmpty() && environment == terminal.windowsMachineName) return terminal.isActive;
        if (!hardware.isEmpty() && hardware == terminal.windowsMachineName) return terminal.isActive;
        if (environment.isEmpty() && hardware.isEmpty() && terminal.windowsMachineName == PosController::kUnknownDevice)
            return terminal.isActive;
    }
    return true;
}

void PosProvider::dispose()
{
    controller_.closeConnection();
}
