#include "features/client/providers/client_provider.h"

#include "core/l10n/app_localizations.h"
#include "core/services/audit_service.h"
#include "core/utils/worker_task.h"
#include "features/client/services/client_mobile_service.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>

ClientProvider::ClientProvider(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<Client>();
}

ClientProvider::~ClientProvider()
{
    if (watch_) watch_->cancel();
}

ClientProvider::ListAnswer ClientProvider::fetchClients()
{
    ListAnswer answer;
    try {
        answer.clients = ClientController().getAllClients();
    } catch (const std::exception& failure) {
        answer.error = QString::fromUtf8(failure.what());
    }
    return answer;
}

void ClientProvider::begin()
{
    isLoading_ = true;
    error_.reset();
    emit changed();
}

void ClientProvider::applyList(quint64 ticket, ListAnswer answer)
{
    if (ticket != listTicket_) return;  // a newer load was asked for
    if (answer.error) {
        error_ = answer.error;
    } else {
        model_.reset(std::move(answer.clients));
    }
    isLoading_ = false;
    emit changed();
}

QFuture<void> ClientProvider::loadClients()
{
    const quint64 ticket = ++listTicket_;
    begin();
    return quill::runOnWorker(&ClientProvider::fetchClients)
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](ListAnswer answer) {
            if (!alive) throw quill::Gone();
            applyList(ticket, std::move(answer));
        });
}

QFuture<std::optional<Client>> ClientProvider::getClientById(qint64 id)
{
    return quill::runOnWorker([id] { return ClientController().getClientById(id); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<std::optional<Client>> f) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(f)) {
                error_ = quill::failureText(failure);
                emit changed();
                return std::optional<Client>();
            }
            return f.result();
        });
}

// Runs the write and the reload on one worker; on the holder's thread the
// list is applied (unless a newer load was asked for) and the write's value
// handed on, or its failure kept and handed on.
template <typename R, typename Work>
QFuture<R> ClientProvider::runChange(Work work)
{
    struct Outcome
    {
        R value;
        ListAnswer list;
    };
    const quint64 ticket = ++listTicket_;
    begin();
    return quill::runOnWorker([work = std::move(work)]() mutable {
               Outcome outcome{work(), {}};
               outcome.list = fetchClients();
               return outcome;
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](QFuture<Outcome> f) -> R {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(f)) {
                try {
                    std::rethrow_exception(failure);
                } catch (const ClientDeletionRefused& refusal) {
                    error_ = deletionRefusedText(refusal);
                } catch (...) {
                    error_ = quill::failureText(failure);
                }
                isLoading_ = false;
                emit changed();
                std::rethrow_exception(failure);
            }
            Outcome outcome = f.result();
            applyList(ticket, std::move(outcome.list));
            if (ticket != listTicket_) {
                isLoading_ = false;
                emit changed();
            }
            return std::move(outcome.value);
        });
}

QFuture<Client> ClientProvider::addClient(const Client& client)
{
    return runChange<Client>([client] {
        Client stored = client;
        ClientController().addClient(stored);
        AuditService::instance().log(QStringLiteral("create"), QStringLiteral("Created client ") + stored.name,
                                     QString::number(stored.id), QStringLiteral("client"), stored.toMap());
        qInfo().noquote() << "Added client:" << stored.name;
        return stored;
    });
}

QFuture<void> ClientProvider::updateClient(const Client& client)
{
    return runChange<bool>([client] {
               ClientController().updateClient(client);
               AuditService::instance().log(QStringLiteral("update"), QStringLiteral("Updated client ") + client.name,
                                            QString::number(client.id), QStringLiteral("client"), client.toMap());
               qInfo().noquote() << "Updated client:" << client.name;
               return true;
           })
        .then([](bool) {});
}

QFuture<void> ClientProvider::deleteClient(qint64 id)
{
    return runChange<bool>([id] {
               ClientController().deleteClient(id);
               AuditService::instance().log(QStringLiteral("delete"), QStringLiteral("Deleted client #%1").arg(id),
                                            QString::number(id), QStringLiteral("client"));
               qInfo().noquote() << "Deleted client ID:" << id;
               return true;
           })
        .then([](bool) {});
}

QList<Client> ClientProvider::searchClients(const QString& query) const
{
    if (query.isEmpty()) return clients();
    const QString q = query.trimmed().toLower();
    QList<Client> found;
    for (const Client& c : clients()) {
        if (c.name.toLower().contains(q) || QString::number(c.id) == q
            || (c.phone && c.phone->toLower().contains(q)) || (c.tag && c.tag->toLower().contains(q)))
            found << c;
    }
    return found;
}

QFuture<QList<Client>> ClientProvider::findClients(const QString& query, int limit)
{
    return quill::runOnWorker([query, limit] { return ClientController().searchClients(query, limit); });
}

QFuture<QList<QVariantMap>> ClientProvider::loadClientSpending(const QDateTime& start, const QDateTime& end)
{
    return quill::runOnWorker([start, end] { return ClientController().getClientSpending(start, end); });
}

void ClientProvider::startClientsCloudStreamForMobile()
{
    if (watch_) {
        watch_->cancel();
        watch_.reset();
    }
    if (!ClientMobileService::isConfigured()) {
        error_ = ClientMobileService::notConfiguredText();
        isLoading_ = false;
        emit changed();
        return;
    }
    ++listTicket_;  // a local load still running no longer decides the list
    begin();
    watch_ = ClientMobileService::watchClients();
    if (!watch_) {
        isLoading_ = false;
        emit changed();
        return;
    }
    connect(watch_.get(), &HostedRowsWatch::rowsChanged, this, [this](const QList<QVariantMap>& rows) {
        try {
            QList<Client> list;
            list.reserve(rows.size());
            for (const QVariantMap& row : rows) list << Client::fromMap(row);
            model_.reset(std::move(list));
            error_.reset();
        } catch (const std::exception& failure) {
            error_ = QString::fromUtf8(failure.what());
        }
        isLoading_ = false;
        emit changed();
    });
    connect(watch_.get(), &HostedRowsWatch::failed, this, [this](const QString& text) {
        error_ = text;
        isLoading_ = false;
        emit changed();
    });
}

std::optional<Client> ClientProvider::applyHostedRow(const std::optional<QVariantMap>& row, bool added)
{
    std::optional<Client> stored;
    try {
        if (row) {
            stored = Client::fromMap(*row);
            QList<Client> list = clients();
            if (added) {
                list << *stored;
            } else {
                for (Client& c : list)
                    if (c.id == stored->id) c = *stored;
            }
            model_.reset(std::move(list));
        }
    } catch (const std::exception& failure) {
        error_ = QString::fromUtf8(failure.what());
        stored.reset();
    }
    isLoading_ = false;
    emit changed();
    return stored;
}

std::optional<Client> ClientProvider::createClientInCloudForMobile(const Client& client)
{
    begin();
    QVariantMap values = client.toMap();
    values.remove(QStringLiteral("id"));
    return applyHostedRow(ClientMobileService::createClient(values), true);
}

std::optional<Client> ClientProvider::updateClientInCloudForMobile(const Client& client)
{
    begin();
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
    if (table == QLatin1String("clients")) loadClients();
}
