/*
 * Keeps the process-wide OnlineSyncGateway in a lazily created slot that starts with the
 * not-configured gateway. That gateway's answers are empty: no user, a watch that sends one empty
 * list, and no mirroring.
 */
#include "core/services/online_sync/online_sync_gateway.h"

#include <QTimer>

namespace {

std::unique_ptr<OnlineSyncGateway>& installed()
{
    static std::unique_ptr<OnlineSyncGateway> gateway = std::make_unique<NotConfiguredOnlineSyncGateway>();
    return gateway;
}

// Emits one empty list and ends, after the caller had the chance to connect.
class EmptyRowsWatch : public HostedRowsWatch
{
public:
    EmptyRowsWatch()
    {
        // The zero-delay shot runs only once the event loop turns, after the caller has connected.
        // With this as context, it is dropped if the watch is deleted first.
        QTimer::singleShot(0, this, [this] {
            if (cancelled_) return;
            emit rowsChanged({});
            emit finished();
        });
    }
    void cancel() override { cancelled_ = true; }

private:
    bool cancelled_ = false;
};

}  // namespace

OnlineSyncGateway& OnlineSyncGateway::instance()
{
    return *installed();
}

void OnlineSyncGateway::install(std::unique_ptr<OnlineSyncGateway> gateway)
{
    // A null gateway restores the not-configured one, so instance() always has an object.
    installed() = gateway ? std::move(gateway) : std::make_unique<NotConfiguredOnlineSyncGateway>();
}

std::optional<User> NotConfiguredOnlineSyncGateway::fetchUtilisateurByEmailForMobile(const QString&)
{
    return std::nullopt;
}

std::unique_ptr<HostedRowsWatch> NotConfiguredOnlineSyncGateway::watchRowsForMobile(const QString&, const QString&,
                                                                                     const QVariantMap&, bool)
{
    return std::make_unique<EmptyRowsWatch>();
}

void NotConfiguredOnlineSyncGateway::mirrorLocalRowInBackground(const QString&, qint64)
{
}
