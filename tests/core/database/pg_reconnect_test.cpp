/*
 * Checks how PgConnection behaves when its server session goes away, using the suite's live server
 * and a TcpRelay placed between client and server. A statement outside a transaction reruns on a
 * new session, while a statement inside one fails and keeps failing until the transaction ends. A
 * server that stays down yields the not-running text, and a transaction whose BEGIN was never sent
 * runs whole on a new session. Text values holding a NUL character are refused. The relay uses
 * POSIX sockets and threads: one acceptor, and one pump per relayed connection.
 */
#include "core/database/pg_connection.h"
#include "support/test_database.h"

#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A TCP relay in front of the test server: dropping its connections is what
// a client sees when the server restarts; stopping it too is a server that
// stays down.
class TcpRelay
{
public:
    // Binds port 0 on loopback so the system picks a free port, reads it back with getsockname,
    // and only then starts the acceptor thread that uses listenFd_.
    explicit TcpRelay(const ConnectionParams& target) : target_(target)
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listenFd_, 8);
        socklen_t size = sizeof address;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    // stop() joins every thread, and a std::thread must be joined before it is destroyed.
    ~TcpRelay()
    {
        stop();
    }

    int port() const { return port_; }

    // Shutting each socket wakes its pump from poll with an empty or failed read, so the pump
    // returns. The pumps are joined outside the lock, and their sockets are closed after that.
    void dropConnections()
    {
        std::vector<std::thread> pumps;
        {
            std::lock_guard lock(mutex_);
            for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
            pumps.swap(pumps_);
        }
        for (std::thread& pump : pumps) pump.join();
        std::lock_guard lock(mutex_);
        for (int fd : fds_) ::close(fd);
        fds_.clear();
    }

    // Shutting the listening socket makes the blocked accept fail, so acceptLoop returns. Setting
    // listenFd_ to -1 lets a second call, such as the destructor's, skip straight to dropping
    // connections.
    void stop()
    {
        if (listenFd_ >= 0) {
            ::shutdown(listenFd_, SHUT_RDWR);
            acceptor_.join();
            ::close(listenFd_);
            listenFd_ = -1;
        }
        dropConnections();
    }

private:
    void acceptLoop()
    {
        for (;;) {
            const int client = ::accept(listenFd_, nullptr, nullptr);
            if (client < 0) return;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(quint16(target_.port));
            ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
            if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            // Both descriptors are recorded under the lock so dropConnections can shut them from
            // the test thread.
            std::lock_guard lock(mutex_);
            fds_.push_back(client);
            fds_.push_back(server);
            pumps_.emplace_back([client, server] { pump(client, server); });
        }
    }

    // Copies whatever arrives on either socket to the other, blocking in poll with no timeout.
    static void pump(int a, int b)
    {
        char buffer[16384];
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) return;
            for (int k = 0; k < 2; ++k) {
                if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
                // An end of stream or an error on either side shuts both sockets, so client and
                // server each see the connection end.
                if (n <= 0) {
                    ::shutdown(a, SHUT_RDWR);
                    ::shutdown(b, SHUT_RDWR);
                    return;
                }
                const int to = fds[1 - k].fd;
                // send can write less than asked, so it loops until the whole read is passed on;
                // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
                for (ssize_t sent = 0; sent < n;) {
                    const ssize_t w = ::send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
                    if (w <= 0) return;
                    sent += w;
                }
            }
        }
    }

    ConnectionParams target_;
    int listenFd_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    // Guards fds_ and pumps_, which the acceptor thread fills and the test thread empties.
    std::mutex mutex_;
    std::vector<int> fds_;
    std::vector<std::thread> pumps_;
};

class PgReconnectTest : public DatabaseTest
{
protected:
    // A connection separate from connection()'s, so ending its session leaves that one alone.
    static std::shared_ptr<PgConnection> openOwn()
    {
        return PgConnection::open(TestDatabase::serverParams(databaseName()));
    }

    static int backendOf(PgConnection& c)
    {
        return c.execute(QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
    }

    // Ends the session from another connection and waits until it is gone.
    static void terminate(int pid)
    {
        auto admin = openOwn();
        admin->execute(QStringLiteral("SELECT pg_terminate_backend(@pid)"), {{"pid", pid}});
        // Up to 200 checks 10 ms apart, about two seconds, before the test is marked failed.
        for (int k = 0; k < 200; ++k) {
            if (admin->execute(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = @pid"),
                               {{"pid", pid}}).scalar().toInt() == 0)
                return;
            QThread::msleep(10);
        }
        ADD_FAILURE() << "backend " << pid << " still there";
    }
};

}  // namespace

TEST_F(PgReconnectTest, TextWithANulCharacterIsRefusedNotCut)
{
    auto c = connection();
    c->execute(QStringLiteral("CREATE TABLE nul_check (name text, tags text[])"));
    const QString withNul = QStringLiteral("abc") + QChar(0) + QStringLiteral("def");
    const struct {
        const char* param;
        QVariant name;
        QVariant tags;
    } cases[] = {
        {"name", withNul, QVariantList{}},
        {"tags", QStringLiteral("x"), QVariantList{QStringLiteral("ok"), withNul}},
        {"tags", QStringLiteral("x"), QStringList{withNul}},
    };
    // The cases put a NUL in a plain text value, in an element of a QVariantList, and in an
    // element of a QStringList. Each must be refused with a message naming the parameter, and
    // nothing is inserted.
    for (const auto& k : cases) {
        try {
            c->execute(QStringLiteral("INSERT INTO nul_check (name, tags) VALUES (@name, @tags)"),
                       {{"name", k.name}, {"tags", k.tags}});
            ADD_FAILURE() << "accepted a NUL in @" << k.param;
        } catch (const SqlError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Text value for @%1 contains a NUL character").arg(k.param));
        }
    }
    EXPECT_EQ(c->execute(QStringLiteral("SELECT COUNT(*) FROM nul_check")).scalar().toInt(), 0);
    // Bytes go as bytea and keep their NUL.
    EXPECT_EQ(c->execute(QStringLiteral("SELECT length(@b::bytea)"), {{"b", QByteArray("a\0b", 3)}}).scalar().toInt(),
              3);
}

TEST_F(PgReconnectTest, AStatementAfterTheSessionWentRunsOnANewOne)
{
    // Both ways a session goes: the backend ended on the server, and the
    // network connection dropped by a server restart.
    for (const bool byRelay : {false, true}) {
        SCOPED_TRACE(byRelay ? "relay dropped" : "backend terminated");
        // The relay is built in both rounds but used only in the relay round.
        TcpRelay relay(TestDatabase::serverParams());
        ConnectionParams params = TestDatabase::serverParams(databaseName());
        if (byRelay) params.port = relay.port();
        auto c = PgConnection::open(params);
        const int before = backendOf(*c);
        if (byRelay) relay.dropConnections();
        else terminate(before);

        // The statement runs on a new session: it returns 42, the connection is open and the
        // backend pid differs.
        EXPECT_EQ(c->execute(QStringLiteral("SELECT 41 + @n"), {{"n", 1}}).scalar().toInt(), 42);
        EXPECT_TRUE(c->isOpen());
        EXPECT_NE(backendOf(*c), before);
    }
}

TEST_F(PgReconnectTest, InsideATransactionTheFailurePropagates)
{
    connection()->execute(QStringLiteral("CREATE TABLE lost_tx (v integer)"));
    auto c = openOwn();

    // By hand: the statement after the break fails, COMMIT does not pass
    // for success, and the connection serves again afterwards.
    c->begin();
    c->execute(QStringLiteral("INSERT INTO lost_tx VALUES (1)"));
    terminate(backendOf(*c));
    try {
        // The first statement after the break fails with the lost-connection text and the server's
        // detail, rather than rerunning on a new session without row 1.
        c->execute(QStringLiteral("INSERT INTO lost_tx VALUES (2)"));
        FAIL() << "statement ran after the transaction was lost";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().startsWith("The connection to the database was lost.")) << e.text().toStdString();
        EXPECT_FALSE(e.detail().isEmpty());
    }
    // Later statements fail too while the lost transaction is still open on the connection.
    EXPECT_THROW(c->execute(QStringLiteral("INSERT INTO lost_tx VALUES (3)")), SqlError);
    try {
        c->commit();
        FAIL() << "commit of a lost transaction passed";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.sqlState(), "25P02");
    }
    // After the failed COMMIT the connection serves again, and none of rows 1 to 3 was stored.
    EXPECT_EQ(c->execute(QStringLiteral("SELECT COUNT(*) FROM lost_tx")).scalar().toInt(), 0);

    // Through transaction(): the work's failure propagates and the rollback
    // does not hide it.
    EXPECT_THROW(c->transaction([&](PgConnection& t) {
        t.execute(QStringLiteral("INSERT INTO lost_tx VALUES (4)"));
        // The session ends mid-work, so the insert of 5 fails, and that error, not one from the
        // rollback, reaches the caller.
        terminate(backendOf(t));
        t.execute(QStringLiteral("INSERT INTO lost_tx VALUES (5)"));
    }), SqlError);
    EXPECT_FALSE(c->inTransaction());
    // Row 4 was on the lost session, so nothing is stored.
    EXPECT_EQ(c->execute(QStringLiteral("SELECT COUNT(*) FROM lost_tx")).scalar().toInt(), 0);
}

TEST_F(PgReconnectTest, AServerThatStaysDownGivesTheConnectionText)
{
    TcpRelay relay(TestDatabase::serverParams());
    ConnectionParams params = TestDatabase::serverParams(databaseName());
    params.port = relay.port();
    auto c = PgConnection::open(params);
    backendOf(*c);
    // stop() drops the relayed connection and closes the listener, so a new connection cannot
    // reach the server either.
    relay.stop();
    try {
        c->execute(QStringLiteral("SELECT 1"));
        FAIL() << "ran without a server";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.text().startsWith("Local database is not running.")) << e.text().toStdString();
    }
    // The failed attempt leaves the connection closed.
    EXPECT_FALSE(c->isOpen());
}

TEST_F(PgReconnectTest, ATransactionWhoseBeginWasNotSentRunsWholeOnANewSession)
{
    connection()->execute(QStringLiteral("CREATE TABLE fresh_tx (v integer)"));
    auto c = openOwn();
    const int before = backendOf(*c);
    // The session is ended before the transaction starts.
    terminate(before);

    // The BEGIN goes with the first statement, so nothing of the
    // transaction ran on the session that went: it starts over on a new one.
    c->transaction([](PgConnection& t) {
        t.execute(QStringLiteral("INSERT INTO fresh_tx VALUES (1)"));
        t.execute(QStringLiteral("INSERT INTO fresh_tx VALUES (2)"));
    });
    // A new backend served the transaction, and both rows were committed.
    EXPECT_NE(backendOf(*c), before);
    EXPECT_EQ(c->execute(QStringLiteral("SELECT COUNT(*) FROM fresh_tx")).scalar().toInt(), 2);
}
