#pragma once

#include "features/pos/controllers/pos_controller.h"
#include "features/pos/models/pos_terminal.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The state of the point-of-sale terminals for the whole application: the
// last terminal list read, whether a read is under way and the text of the
// last failure. changed() is emitted after every change. The SQL runs on
// workers (each with its own connection); results are applied on this
// object's thread, and of overlapping reads the last one asked wins.
class PosProvider : public QObject
{
    Q_OBJECT
public:
    explicit PosProvider(QObject* parent = nullptr);
    ~PosProvider() override;

    const QList<PosTerminal>& posTerminals() const { return posTerminals_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }
    // The display name of the terminal this PC works as ("" until set).
    const QString& machineName() const { return machineName_; }

    // Never fails: a failure keeps the previous list and sets error(). The
    // future ends once the answer is applied (or superseded).
    QFuture<void> loadPosTerminals(const QString& searchQuery = QString());

    // Whether this PC may go on to the login: reloads the terminals and
    // answers the active flag of the first terminal with this PC's
    // environment machine name, else its hardware computer name, else (both
    // names empty) the one registered as "UNKNOWN_DEVICE". A failed reload
    // answers false; a PC without a terminal row answers true. The terminal
    // found is kept in deviceTerminal().
    QFuture<bool> checkDeviceActive(const QString& environmentName, const QString& hardwareName);
    const std::optional<PosTerminal>& deviceTerminal() const { return deviceTerminal_; }
    static bool deviceActiveState(const QList<PosTerminal>& terminals, const QString& environmentName,
                                  const QString& hardwareName);
    static std::optional<PosTerminal> findDeviceTerminal(const QList<PosTerminal>& terminals,
                                                         const QString& environmentName,
                                                         const QString& hardwareName);

    // The administrator's edit and switch: the registry's write, then the
    // whole list again (no search). The outcome goes out through message()
    // for `context` while it lives (its view shows it in a message bar); a
    // failure keeps its mapped message in error() and fails the future with
    // the registry's exception.
    QFuture<void> updatePosTerminal(const PosTerminal& terminal, QObject* context);
    QFuture<void> togglePosActivation(qint64 id, bool isActive, QObject* context);
    // The terminal's sessions, newest first (at most 50); touches no field.
    QFuture<QList<PosTerminalSession>> loadSessionHistory(qint64 posId);
    // machineName() = the display name of the terminal the cash register
    // selected for this PC. Fails, keeping the old name, when no terminal
    // has that id (or none is selected).
    QFuture<void> setMachineName(std::optional<qint64> selectedPosId);

    // The short message of a registry failure: with a context in the active
    // language, without one always "An error occurred".
    static QString mapErrorToMessage(const QString& error, bool withContext);

    // Opens the user's session on the terminal beside the event loop; a
    // failure is logged and does not stop the login.
    QFuture<void> recordLogin(qint64 terminalId, qint64 userId);

    // Releases the registry's connection.
    void dispose();

signals:
    void changed();
    void message(QObject* context, const QString& text, bool success);

private:
    struct Load;
    QFuture<bool> reload(const QString& searchQuery);
    QFuture<void> write(std::function<void()> work, const QString& success, QObject* context);

    PosController controller_;
    QList<PosTerminal> posTerminals_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    std::optional<PosTerminal> deviceTerminal_;
    QString machineName_;
    quint64 loadTicket_ = 0;
};
