/*
 * Keeps the terminal list for the whole application and runs each PosController call on a worker,
 * with a new controller per task; answers are applied on the UI thread. reload is the core read:
 * every call takes a ticket from loadTicket_, and only the latest ticket's answer changes
 * posTerminals_, error_ and isLoading_. loadPosTerminals and checkDeviceActive build on reload,
 * and write runs an administrator's change before reloading the whole list. Continuations check a
 * QPointer and throw quill::Gone once the provider is destroyed, so no later step touches freed
 * state.
 */
#include "features/pos/providers/pos_provider.h"

#include "core/l10n/app_localizations.h"
#include "core/platform/windows_machine_identity.h"
#include "core/services/error_logger.h"
#include "core/utils/worker_task.h"

#include <QPointer>
#include <QtConcurrent>

// Carries a read's answer from the worker to the UI thread. The failed flag stands in for the
// exception, so the worker's future itself never fails.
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
    return quill::runOnWorker([searchQuery] {
               Load load;
               try {
                   // A fresh PosController is built on the worker for each read.
                   load.terminals = PosController().getAllPosTerminals(searchQuery);
               } catch (const std::exception&) {
                   // Any std::exception counts as a failure, and its text is dropped.
                   load.failed = true;
               }
               return load;
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](const Load& load) {
            // Throwing Gone fails the returned future, so a caller's next step does not run
            // against a destroyed provider.
            if (!alive) throw quill::Gone();
            // A newer read was asked meanwhile: its answer decides.
            if (ticket != loadTicket_) return false;
            // On a failure the previous list stays and only the generic error text is set,
            // whatever the cause.
            if (load.failed) error_ = QStringLiteral("An error occurred");
            else posTerminals_ = load.terminals;
            // A superseded read returns earlier and leaves isLoading_ as it is. The newest read
            // clears it when its own answer arrives.
            isLoading_ = false;
            emit changed();
            return !load.failed;
        });
}

QFuture<void> PosProvider::loadPosTerminals(const QString& searchQuery)
{
    // The success flag is dropped. The future still ends only once the answer is applied or
    // superseded.
    return reload(searchQuery).then([](bool) {});
}

QFuture<bool> PosProvider::checkDeviceActive(const QString& environmentName, const QString& hardwareName)
{
    return reload(QString()).then(quill::uiThread(), [this, alive = QPointer<QObject>(this), environmentName,
                                                      hardwareName](bool loaded) {
        if (!alive) throw quill::Gone();
        // A reload that was superseded also answers false here, the same as a failed one.
        if (!loaded || error_) return false;
        // deviceTerminal_ is set only after a successful reload, and may then become empty.
        deviceTerminal_ = findDeviceTerminal(posTerminals_, environmentName, hardwareName);
        return deviceTerminal_ ? deviceTerminal_->isActive : true;
    });
}

std::optional<PosTerminal> PosProvider::findDeviceTerminal(const QList<PosTerminal>& terminals,
                                                           const QString& environmentName,
                                                           const QString& hardwareName)
{
    // Both names go through trimWindowsMachineName before they are compared with each terminal's
    // stored name.
    const QString environment = trimWindowsMachineName(environmentName);
    const QString hardware = trimWindowsMachineName(hardwareName);
    // The terminals are tried in list order, and the first one that matches either name wins. For
    // example, if terminal A matches only the hardware name and a later terminal B matches the
    // environment name, A is returned.
    for (const PosTerminal& terminal : terminals) {
        if (!environment.isEmpty() && environment == terminal.windowsMachineName) return terminal;
        if (!hardware.isEmpty() && hardware == terminal.windowsMachineName) return terminal;
        // The stored "UNKNOWN_DEVICE" row is matched only when both names are empty after
        // trimming.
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
    // recordLogin catches every std::exception and logs it under the LoginScreen.recordLogin tag,
    // so the future completes normally even when the write fails.
    return quill::runOnWorker([terminalId, userId] {
        try {
            PosController().recordLogin(terminalId, userId);
        } catch (const std::exception& error) {
            ErrorLogger::logError(error, QStringLiteral("LoginScreen.recordLogin"));
        }
    });
}

QString PosProvider::mapErrorToMessage(const QString& error, bool withContext)
{
    // Without a context the fixed English text is returned, not translated into the active
    // language.
    if (!withContext) return QStringLiteral("An error occurred");
    const AppLocalizations& l = AppLocalizations::of();
    // The checks look for substrings in this order, and the first match wins.
    if (error.contains(QLatin1String("Invalid IP address")))
        return l.text(QStringLiteral("Format d'adresse IP invalide"), QStringLiteral("Invalid IP address format"),
                      QStringLiteral("تنسيق عنوان IP غير صحيح"));
    if (error.contains(QLatin1String("Windows machine name cannot be empty")))
        return l.text(QStringLiteral("Le nom de la machine Windows ne peut pas être vide"),
                      QStringLiteral("Windows machine name cannot be empty"),
                      QStringLiteral("اسم جهاز ويندوز لا يمكن أن يكون فارغًا"));
    // Any failure whose text contains "duplicate key value" is reported as an IP address already
    // in use.
    if (error.contains(QLatin1String("duplicate key value")))
        return l.text(QStringLiteral("Adresse IP déjà utilisée"), QStringLiteral("IP address already in use"),
                      QStringLiteral("عنوان IP مستخدم بالفعل"));
    // Every other failure text falls back to the generic message in the active language.
    return l.text(QStringLiteral("Une erreur s'est produite"), QStringLiteral("An error occurred"),
                  QStringLiteral("حدث خطأ"));
}

QFuture<void> PosProvider::write(std::function<void()> work, const QString& success, QObject* context)
{
    // A write takes no load ticket. It only raises isLoading_, and the reload that follows lowers
    // it again.
    isLoading_ = true;
    error_.reset();
    emit changed();
    QPointer<QObject> view(context);
    // Whether messages are mapped with context is fixed now, from whether a context was passed at
    // all, even if that object is destroyed before a failure arrives.
    const bool withContext = context != nullptr;
    return quill::runOnWorker(std::move(work))
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this), view, success] {
                  if (!alive) throw quill::Gone();
                  // The success message goes out before the list has been read again. The
                  // following reload never fails, because reload catches its own errors.
                  if (view) emit message(view, success, true);
                  // The whole list again: a filter the screen had applied
                  // is dropped until its next search change.
                  return reload(QString()).then([](bool) {});
              })
        .unwrap()
        .onFailed(quill::uiThread(), [this, alive = QPointer<QObject>(this), view, withContext](
                                         const std::exception& failure) {
            if (!alive) throw quill::Gone();
            // A Gone raised by an earlier step passes on unchanged, so error_ and message() are
            // not touched for it.
            if (dynamic_cast<const quill::Gone*>(&failure)) throw;
            // The exception text is read as UTF-8 and then mapped to the short message.
            error_ = mapErrorToMessage(QString::fromUtf8(failure.what()), withContext);
            isLoading_ = false;
            if (view) emit message(view, *error_, false);
            emit changed();
            // Rethrowing makes the caller's future fail with the registry's exception after the
            // error has been shown.
            throw;
        });
}

QFuture<void> PosProvider::updatePosTerminal(const PosTerminal& terminal, QObject* context)
{
    const QString success = AppLocalizations::of().text(QStringLiteral("Terminal POS mis à jour avec succès"),
                                                         QStringLiteral("POS terminal updated successfully"),
                                                         QStringLiteral("تم تحديث نقطة البيع بنجاح"));
    return write([terminal] { PosController().updatePosTerminal(terminal); }, success, context);
}

QFuture<void> PosProvider::togglePosActivation(qint64 id, bool isActive, QObject* context)
{
    const AppLocalizations& l = AppLocalizations::of();
    const QString success = isActive ? l.text(QStringLiteral("Terminal POS activé avec succès"),
                                              QStringLiteral("POS terminal activated successfully"),
                                              QStringLiteral("تم تفعيل نقطة البيع بنجاح"))
                                     : l.text(QStringLiteral("Terminal POS désactivé avec succès"),
                                              QStringLiteral("POS terminal deactivated successfully"),
                                              QStringLiteral("تم تعطيل نقطة البيع بنجاح"));
    return write([id, isActive] { PosController().togglePosActivation(id, isActive); }, success, context);
}

QFuture<QList<PosTerminalSession>> PosProvider::loadSessionHistory(qint64 posId)
{
    return quill::runOnWorker([posId] { return PosController().getSessionHistory(posId); });
}

QFuture<void> PosProvider::setMachineName(std::optional<qint64> selectedPosId)
{
    return quill::runOnWorker([selectedPosId] {
               // The whole list is read, with no search text.
               const QList<PosTerminal> terminals = PosController().getAllPosTerminals();
               for (const PosTerminal& terminal : terminals)
                   if (selectedPosId && terminal.id == *selectedPosId) return terminal.displayName();
               // Throwing fails the future, so the continuation below does not run and
               // machineName_ keeps its old value.
               throw std::runtime_error("Bad state: No element");
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](const QString& name) {
            if (!alive) throw quill::Gone();
            machineName_ = name;
            emit changed();
        });
}

void PosProvider::dispose()
{
    // controller_ is used only here. Every registry call above builds its own PosController on the
    // worker.
    controller_.closeConnection();
}
