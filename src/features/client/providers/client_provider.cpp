/*
 * Keeps the app's client list. The loader built in the constructor reads every client on a worker,
 * resets the model with them and reports through changed. Adds, updates and deletes run through
 * the loader's change path, each writing an audit entry and a log line on the worker. A refused
 * deletion becomes a message with the client's debt and prepaid balance. In mobile mode a hosted
 * watch resets the model whenever rows arrive, and hosted creates and updates patch the in-memory
 * list. Searches either filter the loaded list in memory or query the controller on a worker.
 */
#include "features/client/providers/client_provider.h"

#include "core/l10n/app_localizations.h"
#include "core/services/audit_service.h"
#include "core/utils/worker_task.h"
#include "features/client/services/client_mobile_service.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>

ClientProvider::ClientProvider(QObject* parent)
    : QObject(parent),
      list_(
          this, [] { return ClientController().getAllClients(); },
          [this](QList<Client> rows) { model_.reset(std::move(rows)); }, [this] { emit changed(); })
{
    // Registers Client with Qt's meta-type system for QVariant and queued use.
    qRegisterMetaType<Client>();
}

ClientProvider::~ClientProvider()
{
    // Cancels a running hosted watch before the provider goes away.
    if (watch_) watch_->cancel();
}

QFuture<void> ClientProvider::loadClients()
{
    return list_.load();
}

QFuture<std::optional<Client>> ClientProvider::getClientById(qint64 id)
{
    return quill::runOnWorker([id] { return ClientController().getClientById(id); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<std::optional<Client>> f) {
            if (!alive) throw quill::Gone();
            // A failed lookup is recorded as the list's error, passing along the current loading
            // state, and is answered with no client, so the returned future does not fail.
            if (const std::exception_ptr failure = quill::failureOf(f)) {
                list_.fail(quill::failureText(failure), list_.isLoading());
                return std::optional<Client>();
            }
            return f.result();
        });
}

namespace {

// The text kept for a failed change: a refused deletion says why.
QString changeFailureText(const std::exception_ptr& failure)
{
    try {
        // Rethrown only to test the failure's type; anything other than a refusal falls through to
        // the general text.
        std::rethrow_exception(failure);
    } catch (const ClientDeletionRefused& refusal) {
        return ClientProvider::deletionRefusedText(refusal);
    } catch (...) {
    }
    return quill::failureText(failure);
}

}  // namespace

QFuture<Client> ClientProvider::addClient(const Client& client)
{
    return list_.change<Client>([client] {
        // addClient receives a mutable copy, and that copy, not the argument, is audited and
        // returned.
        Client stored = client;
        ClientController().addClient(stored);
        AuditService::instance().log(QStringLiteral("create"), QStringLiteral("Created client ") + stored.name,
                                     QString::number(stored.id), QStringLiteral("client"), stored.toMap());
        qInfo().noquote() << "Added client:" << stored.name;
        return stored;
    }, changeFailureText);
}

QFuture<void> ClientProvider::updateClient(const Client& client)
{
    return list_.change<bool>([client] {
               ClientController().updateClient(client);
               AuditService::instance().log(QStringLiteral("update"), QStringLiteral("Updated client ") + client.name,
                                            QString::number(client.id), QStringLiteral("client"), client.toMap());
               qInfo().noquote() << "Updated client:" << client.name;
               return true;
           }, changeFailureText)
        .then([](bool) {});
}

QFuture<void> ClientProvider::deleteClient(qint64 id)
{
    return list_.change<bool>([id] {
               ClientController().deleteClient(id);
               AuditService::instance().log(QStringLiteral("delete"), QStringLiteral("Deleted client #%1").arg(id),
                                            QString::number(id), QStringLiteral("client"));
               qInfo().noquote() << "Deleted client ID:" << id;
               return true;
           }, changeFailureText)
        .then([](bool) {});
}

QList<Client> ClientProvider::searchClients(const QString& query) const
{
    // An empty query returns the whole list. A query of only spaces trims to empty and then
    // matches every client, since every name contains the empty string.
    if (query.isEmpty()) return clients();
    const QString q = query.trimmed().toLower();
    QList<Client> found;
    for (const Client& c : clients()) {
        // The id must equal the query exactly, e.g. "12" finds client 12 but not 120. Name, phone
        // and tag match as lowercase substrings.
        if (c.name.toLower().contains(q) || QString::number(c.id) == q
            || (c.phone && c.phone->toLower().contains(q)) || (c.tag && c.tag->toLower().contains(q)))
            found << c;
    }
    return found;
}

QFuture<QList<Client>> ClientProvider::findClients(const QString& query, int limit)
{
    // Passes the query to the controller untrimmed, unlike searchClients, which filters the loaded
    // list.
    return quill::runOnWorker([query, limit] { return ClientController().searchClients(query, limit); });
}

QFuture<QList<QVariantMap>> ClientProvider::loadClientSpending(const QDateTime& start, const QDateTime& end)
{
    return quill::runOnWorker([start, end] { return ClientController().getClientSpending(start, end); });
}

void ClientProvider::startClientsCloudStreamForMobile()
{
    // Stops any earlier watch first, so only one watch feeds the model.
    if (watch_) {
        watch_->cancel();
        watch_.reset();
    }
    if (!ClientMobileService::isConfigured()) {
        list_.fail(ClientMobileService::notConfiguredText());
        return;
    }
    list_.supersede();  // a local load still running no longer decides the list
    list_.begin();
    watch_ = ClientMobileService::watchClients();
    // Without a watch there is nothing to wait for, so the loading state ends at once.
    if (!watch_) {
        list_.end();
        return;
    }
    connect(watch_.get(), &HostedRowsWatch::rowsChanged, this, [this](const QList<QVariantMap>& rows) {
        try {
            QList<Client> list;
            list.reserve(rows.size());
            for (const QVariantMap& row : rows) list << Client::fromMap(row);
            // Each delivery replaces the whole list and clears any earlier error.
            model_.reset(std::move(list));
            list_.clearError();
            list_.end();
        } catch (const std::exception& failure) {
            list_.fail(QString::fromUtf8(failure.what()));
        }
    });
    connect(watch_.get(), &HostedRowsWatch::failed, this, [this](const QString& text) { list_.fail(text); });
}

std::optional<Client> ClientProvider::applyHostedRow(const std::optional<QVariantMap>& row, bool added)
{
    // With no row, the list stays unchanged but the loading state begun by the caller still ends,
    // and no client is returned.
    std::optional<Client> stored;
    try {
        if (row) {
            stored = Client::fromMap(*row);
            QList<Client> list = clients();
            if (added) {
                list << *stored;
            } else {
                // An update replaces every entry with the same id; an id that is not in the list
                // adds nothing.
                for (Client& c : list)
                    if (c.id == stored->id) c = *stored;
            }
            // The whole list is reset rather than one row upserted.
            model_.reset(std::move(list));
        }
    } catch (const std::exception& failure) {
        list_.fail(QString::fromUtf8(failure.what()));
        return std::nullopt;
    }
    list_.end();
    return stored;
}

std::optional<Client> ClientProvider::createClientInCloudForMobile(const Client& client)
{
    list_.begin();
    QVariantMap values = client.toMap();
    // The id is left out of the values; for an update it is passed separately.
    values.remove(QStringLiteral("id"));
    return applyHostedRow(ClientMobileService::createClient(values), true);
}

std::optional<Client> ClientProvider::updateClientInCloudForMobile(const Client& client)
{
    list_.begin();
    QVariantMap values = client.toMap();
    values.remove(QStringLiteral("id"));
    return applyHostedRow(ClientMobileService::updateClient(client.id, values), false);
}

std::optional<Client> ClientProvider::clientInList(qint64 id) const
{
    if (const auto row = model_.rowOf(id)) return model_.clientAt(*row);
    return std::nullopt;
}

QString ClientProvider::deletionRefusedText(const ClientDeletionRefused& refusal)
{
    const QLocale locale(AppLocalizations::of().localeName());
    // Both amounts use the app's locale with two decimals.
    const QString debt = locale.toString(refusal.debt(), 'f', 2);
    const QString prepaid = locale.toString(refusal.prepaidBalance(), 'f', 2);
    return tr3(QStringLiteral("Ce client ne peut pas être supprimé : sa dette (%1 DA) et son solde prépayé (%2 DA) "
                              "doivent être à 0.")
                   .arg(debt, prepaid),
               QStringLiteral("This client cannot be deleted: the debt (%1 DA) and the prepaid balance (%2 DA) "
                              "must be 0.")
                   .arg(debt, prepaid),
               QStringLiteral("لا يمكن حذف هذا العميل: يجب أن يكون الدين (%1 دج) والرصيد المسبق (%2 دج) صفرًا.")
                   .arg(debt, prepaid));
}

void ClientProvider::handleTableChange(const QString& table, int)
{
    // Only a change to the clients table triggers a reload. The second argument is ignored, and
    // the returned future is not kept.
    if (table == QLatin1String("clients")) loadClients();
}
