#include "features/pos/providers/pos_provider.h"

#include "core/platform/windows_machine_identity.h"
#include "core/services/error_logger.h"
#include "core/utils/worker_task.h"

#include <QPointer>
#include <QtConcurrent>

struct PosProvider::Load
{
    QList<PosTerminal> terminals;
    bool failed = false;
};

PosProvider::PosProvider(QObject* parent) : QObject(parent) {}

PosProvider::~PosProvider()
{
    dispose();
}

QFuture<bool> PosProvider::reload(const QString& searchQuery)
{
    const quint64 ticket = ++loadTicket_;
    isLoading_ = true;
    error_.reset();
    emit changed();
    return QtConcurrent::run([searchQuery] {
               Load load;
               try {
                   load.terminals = PosController().getAllPosTerminals(searchQuery);
               } catch (const std::exception&) {
                   load.failed = true;
               }
               return load;
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](const Load& load) {
            if (!alive) throw quill::Gone();
            // A newer read was asked meanwhile: its answer decides.
            if (ticket != loadTicket_) return false;
            if (load.failed) error_ = QStringLiteral("An error occurred");
            else posTerminals_ = load.terminals;
            isLoading_ = false;
            emit changed();
            return !load.failed;
        });
}

QFuture<void> PosProvider::loadPosTerminals(const QString& searchQuery)
{
    return reload(searchQuery).then([](bool) {});
}

QFuture<bool> PosProvider::checkDeviceActive(const QString& environmentName, const QString& hardwareName)
{
    return reload(QString()).then(quill::uiThread(), [this, alive = QPointer<QObject>(this), environmentName,
                                                      hardwareName](bool loaded) {
        if (!alive) throw quill::Gone();
        if (!loaded || error_) return false;
        deviceTerminal_ = findDeviceTerminal(posTerminals_, environmentName, hardwareName);
        return deviceTerminal_ ? deviceTerminal_->isActive : true;
    });
}

std::optional<PosTerminal> PosProvider::findDeviceTerminal(const QList<PosTerminal>& terminals,
                                                           const QString& environmentName,
                                                           const QString& hardwareName)
{
    const QString environment = trimWindowsMachineName(environmentName);
    const QString hardware = trimWindowsMachineName(hardwareName);
    for (const PosTerminal& terminal : terminals) {
        if (!environment.isEmpty() && environment == terminal.windowsMachineName) return terminal;
        if (!hardware.isEmpty() && hardware == terminal.windowsMachineName) return terminal;
        if (environment.isEmpty() && hardware.isEmpty() && terminal.windowsMachineName == PosController::kUnknownDevice)
            return terminal;
    }
    return std::nullopt;
}

bool PosProvider::deviceActiveState(const QList<PosTerminal>& terminals, const QString& environmentName,
                                    const QString& hardwareName)
{
    const std::optional<PosTerminal> terminal = findDeviceTerminal(terminals, environmentName, hardwareName);
    return terminal ? terminal->isActive : true;
}

QFuture<void> PosProvider::recordLogin(qint64 terminalId, qint64 userId)
{
    return QtConcurrent::run([terminalId, userId] {
        try {
            PosController().recordLogin(terminalId, userId);
        } catch (const std::exception& error) {
            ErrorLogger::logError(error, QStringLiteral("LoginScreen.recordLogin"));
        }
    });
}

void PosProvider::dispose()
{
    controller_.closeConnection();
}
