#pragma once

#include "features/pos/controllers/pos_controller.h"
#include "features/pos/models/pos_terminal.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// The state of the point-of-sale terminals for the whole application: the
// last terminal list read, whether a read is under way and the text of the
// last failure. changed() is emitted after every change.
class PosProvider : public QObject
{
    Q_OBJECT
public:
    explicit PosProvider(QObject* parent = nullptr);
    ~PosProvider() override;

    const QList<PosTerminal>& posTerminals() const { return posTerminals_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }

    // Never throws: a failure keeps the previous list and sets error().
    void loadPosTerminals(const QString& searchQuery = QString());

    // Whether this PC may go on to the login: reloads the terminals and
    // answers the active flag of the first terminal with this PC's
    // environment machine name, else its hardware computer name, else (both
    // names empty) the one registered as "UNKNOWN_DEVICE". A failed reload
    // answers false; a PC without a terminal row answers true.
    bool checkDeviceActive(const QString& environmentName, const QString& hardwareName);
    static bool deviceActiveState(const QList<PosTerminal>& terminals, const QString& environmentName,
                                  const QString& hardwareName);

    // Releases the registry's connection.
    void dispose();

signals:
    void changed();

private:
    PosController controller_;
    QList<PosTerminal> posTerminals_;
    bool isLoading_ = false;
    std::optional<QString> error_;
};
