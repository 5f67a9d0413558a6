/*
 * Exercises the client data layer against the test database. ClientController stores, reads,
 * searches, edits and deletes rows; ClientProvider loads on a worker, keeps the last error and
 * reacts to table-change and cloud calls. Provider calls return QFutures that settle() waits on,
 * so each check runs only after the worker has finished. The cloud test swaps in a gateway through
 * the global OnlineSyncGateway::install and calls it again with nullptr before its checks.
 */
#include "client_test_support.h"
#include "core/data/client_controller.h"
#include "features/client/providers/client_provider.h"
#include "core/services/online_sync/online_sync_gateway.h"

#include <QTimer>


TEST_F(ClientTest, StoresReadsAndSearchesClients)
{
    ClientController controller;
    Client amine;
    amine.name = "Amine";
    amine.phone = "0550123412";
    amine.tag = "CARD-9";
    amine.createdAt = QDateTime::currentDateTime();
    // addClient returns the new id and also writes it into the record passed in, which the next
    // check relies on.
    const qint64 id = controller.addClient(amine);
    EXPECT_EQ(amine.id, id);
    insertClient("Zohra");
    insertClient("Bachir 50%");

    // The list comes back ordered by name, so the client whose name holds a percent sign sits
    // between the other two.
    const QList<Client> all = controller.getAllClients();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(0).name, "Amine");
    EXPECT_EQ(all.at(2).name, "Zohra");
    EXPECT_EQ(controller.getClientById(id)->phone, "0550123412");
    // An unknown id gives an empty result rather than throwing.
    EXPECT_FALSE(controller.getClientById(999));

    struct Case
    {
        QString query;
        QStringList names;
    };
    // Each query hits a different field: the tag in another case, a phone fragment, a name in
    // upper case, the id as text, and a literal percent sign that must not act as a SQL wildcard.
    // A blank query matches everyone, in name order.
    const QList<Case> cases{{"card", {"Amine"}},        {"3412", {"Amine"}}, {"ZOH", {"Zohra"}},
                            {QString::number(id), {"Amine"}}, {"%", {"Bachir 50%"}}, {"  ", {"Amine", "Bachir 50%", "Zohra"}}};
    for (const Case& c : cases) {
        QStringList names;
        for (const Client& found : controller.searchClients(c.query)) names << found.name;
        EXPECT_EQ(names, c.names) << c.query.toStdString();
    }
    // The second argument caps the rows: three clients match the empty query, but only two come
    // back.
    EXPECT_EQ(controller.searchClients("", 2).size(), 2);
}

TEST_F(ClientTest, EditingWritesContactFieldsAndLeavesTheMoneyAlone)
{
    ClientController controller;
    const qint64 id = insertClient("Karim", 100, 30);
    // The stale copy holds debt 100, prepaid 30 and balance 0, read before the payment below.
    Client stale = *controller.getClientById(id);
    // A payment lands after the form read the record.
    sql("UPDATE clients SET debt = debt - 60, balance = balance + 60 WHERE id = @id", {{"id", id}});
    Client edited = stale.copyWith({.name = QString("Karim B."), .phone = std::optional<QString>("0661"),
                                    .discount = 5.0, .isPercentageDiscount = true});
    edited.debt = 0;  // whatever the record says, the row's amounts stay
    // updateClient writes only the contact and discount fields. The debt stays at 100 − 60 = 40
    // and the balance at 60 from the SQL payment, and prepaid stays at 30, even though edited.debt
    // is 0 and the other amounts are stale.
    controller.updateClient(edited);

    const Client now = *controller.getClientById(id);
    EXPECT_EQ(now.name, "Karim B.");
    EXPECT_EQ(now.phone, "0661");
    EXPECT_EQ(now.discount, 5.0);
    EXPECT_TRUE(now.isPercentageDiscount);
    EXPECT_EQ(now.debt, 40.0);
    EXPECT_EQ(now.balance, 60.0);
    EXPECT_EQ(now.prepaidBalance, 30.0);
}

TEST_F(ClientTest, AClientWhoOwesOrHoldsMoneyCannotBeDeleted)
{
    ClientController controller;
    // The first owes 250, the second holds 40 prepaid, and the third has only a completed sale and
    // nothing owed.
    const qint64 owes = insertClient("Owes", 250);
    const qint64 holds = insertClient("Holds", 0, 40);
    const qint64 clear = insertClient("Clear");
    sql("INSERT INTO transactions (date_time, total_amount, subtotal, discount, payment_method, status, client_id, "
        "amount_paid, debt, transaction_type) VALUES (now(), 10, 10, 0, 'Cash', 'completed', @c, 10, 0, 'sale')",
        {{"c", clear}});

    for (qint64 id : {owes, holds}) {
        try {
            // A refusal comes as ClientDeletionRefused carrying the id, and the row must still
            // exist afterwards.
            controller.deleteClient(id);
            ADD_FAILURE() << "deleted " << id;
        } catch (const ClientDeletionRefused& refusal) {
            EXPECT_EQ(refusal.clientId(), id);
        }
        EXPECT_TRUE(controller.getClientById(id));
    }
    // Deleting a client with history keeps its sale, now with client_id NULL, which the count
    // below checks.
    controller.deleteClient(clear);
    EXPECT_FALSE(controller.getClientById(clear));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM transactions WHERE client_id IS NULL").scalar().toInt(), 1);
}

TEST_F(ClientTest, ProviderLoadsOnAWorkerAndKeepsFailures)
{
    insertClient("Bilal", 300);
    insertClient("Amel");
    ClientProvider provider;
    // settle returns an empty text on success. The model is sorted by name, so the second inserted
    // client is row 0.
    EXPECT_EQ(settle(provider.loadClients()), "");
    ASSERT_EQ(provider.clients().size(), 2);
    EXPECT_EQ(provider.model()->rowCount(), 2);
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(provider.model()->index(0, ClientListModel::NameColumn).data().toString(), "Amel");

    // The load asked for last decides the list.
    QFuture<void> first = provider.loadClients();
    sql("INSERT INTO clients (name) VALUES ('Chafia')");
    QFuture<void> second = provider.loadClients();
    settle(first);
    settle(second);
    // The second load started after the insert, so its three rows win even if the first load
    // finishes later.
    EXPECT_EQ(provider.clients().size(), 3);

    // Searching the list held: empty gives the list itself, blanks every client.
    EXPECT_EQ(provider.searchClients("").constData(), provider.clients().constData());
    EXPECT_EQ(provider.searchClients("  ").size(), 3);
    EXPECT_EQ(provider.searchClients("bil").size(), 1);

    Client added;
    added.name = "Dalila";
    added.createdAt = QDateTime::currentDateTime();
    QFuture<Client> stored = provider.addClient(added);
    EXPECT_EQ(settle(stored), "");
    EXPECT_GT(stored.result().id, 0);
    EXPECT_EQ(provider.clients().size(), 4);

    const qint64 bilal = provider.searchClients("Bilal").first().id;
    // The client owing 300 is refused. The provider keeps a reason that mentions the amount and
    // leaves the list and the loading flag as they were.
    EXPECT_NE(settle(provider.deleteClient(bilal)), "");
    ASSERT_TRUE(provider.error());
    EXPECT_TRUE(provider.error()->contains("300")) << provider.error()->toStdString();
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(provider.clients().size(), 4);

    Client nameless;  // a text the server refuses
    // Built with an explicit length so that the embedded NUL character stays in the string.
    nameless.name = QString::fromUtf8("a\0b", 3);
    nameless.createdAt = QDateTime::currentDateTime();
    EXPECT_NE(settle(provider.addClient(nameless)), "");
    EXPECT_TRUE(provider.error());
}

TEST_F(ClientTest, SyncChangesReloadOnlyForClients)
{
    ClientProvider provider;
    settle(provider.loadClients());
    insertClient("Farid");
    // A fast worker may have delivered before the call returns, so what
    // counts is whether the new row came in.
    provider.handleTableChange("fournisseurs");
    EXPECT_FALSE(provider.isLoading());
    waitFor([] { return false; }, 200);
    EXPECT_EQ(provider.clients().size(), 0);
    // Only the clients table triggers a reload, which brings in the row inserted after the first
    // load.
    provider.handleTableChange("clients");
    EXPECT_TRUE(waitFor([&] { return !provider.isLoading() && provider.clients().size() == 1; }, 10000));
}

namespace {

// A hosted copy with two clients, as the sync engine would deliver it.
class TwoClientsWatch : public HostedRowsWatch
{
public:
    TwoClientsWatch()
    {
        // The emission is queued on the event loop, so the caller can connect to rowsChanged
        // before the rows arrive. The second row's debt is text, which the provider must turn into
        // 120.5.
        QTimer::singleShot(0, this, [this] {
            emit rowsChanged({{{"id", 7}, {"name", "Hosted Amel"}, {"created_at", "2025-03-01T10:00:00"}},
                              {{"id", 9}, {"name", "Hosted Bilal"}, {"debt", "120.5"}, {"created_at", "2025-03-02T10:00:00"}}});
        });
    }
    void cancel() override {}
};

class HostedGateway : public NotConfiguredOnlineSyncGateway
{
public:
    bool isConfigured() const override { return true; }
    // Records the table and ordering it was asked for, for the test to check, and hands back a
    // watch that delivers two rows.
    std::unique_ptr<HostedRowsWatch> watchRowsForMobile(const QString& orderBy, const QString& table, const QVariantMap&,
                                                        bool) override
    {
        asked = table + ":" + orderBy;
        return std::make_unique<TwoClientsWatch>();
    }
    inline static QString asked;
};

}  // namespace

TEST_F(ClientTest, ThePhonePathAnswersNotConfiguredUntilOnlineSync)
{
    insertClient("Local Karim");
    ClientProvider provider;
    settle(provider.loadClients());
    // With the default unconfigured gateway, the phone path sets an error and leaves the already
    // loaded local client in the list.
    provider.loadClientsFromCloudForMobile();
    ASSERT_TRUE(provider.error());
    EXPECT_EQ(*provider.error(), "Store is not configured for cloud sync");
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(provider.clients().size(), 1);  // the list stays
    Client phone;
    phone.name = "Phone Client";
    // Creating from the phone fails quietly: it returns false, sets no error and writes no local
    // row.
    EXPECT_FALSE(provider.createClientInCloudForMobile(phone));
    EXPECT_FALSE(provider.error());
    EXPECT_EQ(sql("SELECT COUNT(*) FROM clients").scalar().toInt(), 1);

    OnlineSyncGateway::install(std::make_unique<HostedGateway>());
    provider.startClientsCloudStreamForMobile();
    EXPECT_TRUE(provider.isLoading());
    ASSERT_TRUE(waitFor([&] { return !provider.isLoading(); }, 5000));
    // Called right after the wait and before any ASSERT below can end the test, so the hosted
    // gateway does not stay installed.
    OnlineSyncGateway::install(nullptr);
    EXPECT_EQ(HostedGateway::asked, "clients:id");
    ASSERT_EQ(provider.clients().size(), 2);
    // The hosted rows replace the local list in id order, with the debt text read as a number.
    EXPECT_EQ(provider.clients().at(1).name, "Hosted Bilal");
    EXPECT_DOUBLE_EQ(provider.clients().at(1).debt, 120.5);
    EXPECT_FALSE(provider.error());
}
