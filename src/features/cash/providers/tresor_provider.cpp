/*
 * Holds the list of safes and the movement list of one safe, loading and writing them through
 * TresorController on workers via cashtask::run. Work that returns the safes shares
 * tresorsTicket_, and work that returns movements shares movementsTicket_, so an answer is applied
 * only while its ticket is still the latest. begin clears error(), and together with end it keeps
 * the running count behind isLoading and emits changed(). Each failure is turned into a fixed
 * localized text. Every call passes rethrow as false, so no returned future fails.
 */
#include "features/cash/providers/tresor_provider.h"

#include "core/l10n/app_localizations.h"
#include "features/cash/controllers/tresor_controller.h"
#include "features/cash/providers/holder_task.h"

#include <QDebug>
#include <algorithm>

TresorProvider::TresorProvider(QObject* parent) : QObject(parent) {}

QString TresorProvider::invalidPasswordMessage()
{
    return AppLocalizations::of().text(QStringLiteral("Mot de passe invalide"), QStringLiteral("Invalid password"),
                                       QStringLiteral("كلمة مرور غير صالحة"));
}

QString TresorProvider::genericMessage()
{
    return AppLocalizations::of().text(QStringLiteral("Une erreur s'est produite"), QStringLiteral("An error occurred"),
                                       QStringLiteral("حدث خطأ"));
}

std::optional<Tresor> TresorProvider::tresorById(qint64 id) const
{
    // Linear search over the loaded safes. It returns a copy, or nothing when the id is absent or
    // the list has not been loaded yet.
    for (const Tresor& t : tresors_)
        if (t.id == id) return t;
    return std::nullopt;
}

void TresorProvider::begin()
{
    ++running_;
    // Each new piece of work clears the last failure before it starts.
    error_.reset();
    emit changed();
}

void TresorProvider::end()
{
    running_ = std::max(0, running_ - 1);
    emit changed();
}

QFuture<void> TresorProvider::loadTresors()
{
    const quint64 ticket = ++tresorsTicket_;
    begin();
    return cashtask::run(
        this, [] { return TresorController().getAllTresors(); },
        [this, ticket](const QList<Tresor>& list) {
            if (ticket == tresorsTicket_) tresors_ = list;
            end();
        },
        [this](const QString& text) {
            // The store text goes only to the debug log; the screen sees the generic message.
            qDebug().noquote() << "Safes could not be loaded:" << text;
            error_ = genericMessage();
            end();
        },
        false);
}

QFuture<void> TresorProvider::addTresor(const Tresor& tresor, const QString& password)
{
    // Shares the ticket with loadTresors because it also returns the full list of safes after the
    // insert.
    const quint64 ticket = ++tresorsTicket_;
    begin();
    return cashtask::run(
        this,
        [tresor, password] {
            TresorController controller;
            controller.addTresor(tresor, password);
            return controller.getAllTresors();
        },
        [this, ticket](const QList<Tresor>& list) {
            if (ticket == tresorsTicket_) tresors_ = list;
            end();
        },
        [this](const QString&) {
            // The store text of a failed insert is dropped, and only the generic message is kept.
            error_ = genericMessage();
            end();
        },
        false);
}

QFuture<void> TresorProvider::addTransaction(const TresorTransaction& movement, const QString& password,
                                             std::optional<qint64> posId)
{
    // The day is read from the selected date at call time, so the reloaded movements belong to the
    // day being shown.
    const std::optional<QDate> day = selectedDate_.date();
    const quint64 tresorsTicket = ++tresorsTicket_;
    const quint64 movementsTicket = ++movementsTicket_;
    begin();
    return cashtask::run(
        this,
        [movement, password, posId, day] {
            TresorController controller;
            Lists lists;
            // A refused password is returned as a flag rather than thrown, so it reaches the done
            // path and gets its own message. Nothing is written.
            if (!controller.verifyTresorPassword(movement.tresorId, password)) {
                lists.passwordRefused = true;
                return lists;
            }
            // Only the "transfer_to_pos" type needs a terminal. Without one, the throw reaches the
            // failure path and the generic text is shown.
            if (movement.transactionType == QLatin1String("transfer_to_pos")) {
                if (!posId) throw std::invalid_argument("A transfer needs a POS terminal");
                controller.transferToPos(movement, *posId);
            } else {
                controller.addTresorTransaction(movement);
            }
            lists.transactions = controller.getTresorTransactions(movement.tresorId, day);
            lists.tresors = controller.getAllTresors();
            return lists;
        },
        [this, tresorsTicket, movementsTicket](const Lists& lists) {
            // On refusal the lists hold empty defaults and are not applied. The optional movements
            // are dereferenced only on the other branch, where the worker always set them.
            if (lists.passwordRefused) {
                error_ = invalidPasswordMessage();
            } else {
                if (movementsTicket == movementsTicket_) transactions_ = *lists.transactions;
                if (tresorsTicket == tresorsTicket_) tresors_ = lists.tresors;
            }
            end();
        },
        [this](const QString& text) {
            qDebug().noquote() << "Safe movement refused:" << text;
            error_ = genericMessage();
            end();
        },
        false);
}

QFuture<void> TresorProvider::setSelectedDate(const QDate& day, qint64 tresorId)
{
    // Midnight of the picked day is stored, then that safe's movements for the day are loaded.
    selectedDate_ = QDateTime(day, QTime(0, 0));
    return loadTransactions(tresorId, day);
}

QFuture<void> TresorProvider::loadTransactions(qint64 tresorId, const std::optional<QDate>& day)
{
    const quint64 ticket = ++movementsTicket_;
    begin();
    return cashtask::run(
        this, [tresorId, day] { return TresorController().getTresorTransactions(tresorId, day); },
        [this, ticket](const QList<TresorTransaction>& list) {
            // A later load of movements, or a later safe movement, makes this answer stale.
            if (ticket == movementsTicket_) transactions_ = list;
            end();
        },
        [this](const QString&) {
            error_ = genericMessage();
            end();
        },
        false);
}
