/*
 * Exercises the secure storage singleton through its swappable backend: either the encrypted file
 * store in a temporary folder, or a scripted store that throws chosen messages. The tests cover
 * encrypted round trips and concurrent writes, a once-per-run reset of an unreadable data file,
 * the sorting of error texts into storage and lock failures, and waiting on a lock held from
 * outside. The service is one process-wide instance, so SetUp and TearDown install and detach
 * backends and restore the retry step, keeping state from leaking between tests.
 */
#include "core/services/secure_storage_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A store whose next operations fail with a given text.
class FailingStore : public SecureStoreBackend
{
public:
    explicit FailingStore(QString path) : path_(std::move(path)) {}
    QStringList failures;  // consumed one per operation
    int calls = 0;
    QMap<QString, QString> entries;

    QMap<QString, QString> readAll() override { hit(); return entries; }
    void write(const QString& k, const QString& v) override { hit(); entries.insert(k, v); }
    void remove(const QString& k) override { hit(); entries.remove(k); }
    void removeAll() override { hit(); entries.clear(); }
    QString dataFilePath() const override { return path_; }

private:
    // The call is counted before any failure, so calls includes operations that threw; with
    // failures empty, every operation simply acts on entries.
    void hit()
    {
        ++calls;
        if (!failures.isEmpty()) throw std::runtime_error(failures.takeFirst().toStdString());
    }
    QString path_;
};

class SecureStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A 2 ms retry step keeps the waiting paths fast; TearDown puts 150 back.
        service().setRetryStepMs(2);
        auto store = std::make_unique<EncryptedFileStore>(dir.path());
        // files points into the store handed to the service, so it is only used while that store
        // is installed.
        files = store.get();
        service().setBackend(std::move(store));
    }
    void TearDown() override
    {
        // Detaches the store before dir is removed, so the singleton does not keep a store over a
        // deleted folder into the next test.
        service().setBackend(nullptr);
        service().setRetryStepMs(150);
    }
    static SecureStorageService& service() { return SecureStorageService::instance(); }
    FailingStore* useFailingStore()
    {
        auto store = std::make_unique<FailingStore>(dir.path() + "/fake.dat");
        FailingStore* raw = store.get();
        service().setBackend(std::move(store));
        return raw;
    }

    QTemporaryDir dir;
    EncryptedFileStore* files = nullptr;
};

}  // namespace

TEST_F(SecureStorageTest, EncryptedRoundTripInCallOrder)
{
    service().write("db_host", "10.0.0.1");
    service().write("db_host", "10.0.0.2");
    service().write("db_password", QString::fromUtf8("mot de passe é"));
    EXPECT_EQ(service().read("db_host").value_or(""), "10.0.0.2");
    EXPECT_FALSE(service().read("absent").has_value());

    QFile data(files->dataFilePath());
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QByteArray raw = data.readAll();
    EXPECT_FALSE(raw.contains("10.0.0.2")) << "entries are stored encrypted";
    // The key file must not be readable by group or others; the mask keeps just those two
    // permission bits.
    EXPECT_EQ(QFile::permissions(files->keyFilePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // Calls from several threads queue behind each other.
    QList<QFuture<void>> writes;
    // Eight writes, k0 to k7, plus db_host and db_password give the ten entries counted below.
    for (int n = 0; n < 8; ++n)
        writes << QtConcurrent::run([n] { SecureStorageService::instance().write(QString("k%1").arg(n), "v"); });
    for (auto& w : writes) w.waitForFinished();
    EXPECT_EQ(service().readAll().size(), 10);

    service().remove("db_host");
    EXPECT_FALSE(service().read("db_host").has_value());
    service().deleteAll();
    EXPECT_TRUE(service().readAll().isEmpty());
}

TEST_F(SecureStorageTest, UndecryptableFileIsResetOncePerRun)
{
    service().write("db_host", "h");
    {
        QFile data(files->dataFilePath());
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        // Overwrites the encrypted file with bytes the store cannot open, so the next read meets a
        // storage failure.
        data.write("QMSS\x01garbage that is not a valid sealed store at all");
    }
    // The first such failure in this run deletes the data file and records the recovery; the read
    // then finds nothing.
    EXPECT_FALSE(service().read("db_host").has_value());
    EXPECT_TRUE(service().recoveryAttempted());
    EXPECT_FALSE(QFile::exists(files->dataFilePath()));
    service().write("db_host", "fresh");
    EXPECT_EQ(service().read("db_host").value_or(""), "fresh");

    // A second damaged file in the same run: fallback, nothing deleted.
    {
        QFile data(files->dataFilePath());
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write("junk");
    }
    // Recovery has already happened in this run, so the read falls back to empty and the file
    // stays; a write has no fallback and throws.
    EXPECT_TRUE(service().readAll().isEmpty());
    EXPECT_TRUE(QFile::exists(files->dataFilePath()));
    EXPECT_THROW(service().write("x", "y"), SecureStorageError) << "a lost write is reported";
}

TEST_F(SecureStorageTest, FailureMarkersAndPassThrough)
{
    // Every text marked as a lock failure here is also a storage failure; 'disk full' is neither.
    const struct { const char* text; bool storage; bool lock; } cases[] = {
        {"CryptUnprotectData failed", true, false}, {"Failed to decrypt", true, false},
        {"FormatException: Unexpected character", true, false}, {"JSON is not an object", true, false},
        {"PathAccessException: denied", true, true}, {"file is being used by another process", true, true},
        {"OS Error: Broken pipe, errno = 32", true, true}, {"disk full", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecureStorageService::isStorageFailure(c.text), c.storage) << c.text;
        EXPECT_EQ(SecureStorageService::isLockFailure(c.text), c.lock) << c.text;
    }

    FailingStore* store = useFailingStore();
    store->failures << "disk full";
    // Not a storage failure, so the exception from the store passes through unchanged and no reset
    // is tried.
    EXPECT_THROW(service().read("a"), std::runtime_error);
    EXPECT_FALSE(service().recoveryAttempted());
    service().write("a", "1");  // the next queued operation still runs
    EXPECT_EQ(service().read("a").value_or(""), "1");

    // A format error in any letter case: reset (no file: counts as done), retry.
    store->failures << "formatEXCEPTION: bad";
    // Only the first operation fails; the retry reads the untouched entries, so 'a' still reads 1
    // and the recovery is recorded.
    EXPECT_EQ(service().read("a").value_or(""), "1");
    EXPECT_TRUE(service().recoveryAttempted());
}

TEST_F(SecureStorageTest, LockedStoreIsWaitedForNeverDeleted)
{
    service().write("db_host", "kept");
    const QByteArray lockPath = QFile::encodeName(files->dataFilePath() + ".lock");
    // An exclusive, non-blocking flock on the data file's .lock sibling, taken from a separate
    // descriptor, makes the store look held by someone else.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    // With the lock held through every retry, reads fall back to empty and writes throw; the data
    // file is neither reset nor deleted.
    EXPECT_TRUE(service().readAll().isEmpty());
    EXPECT_THROW(service().write("db_port", "1"), SecureStorageError);
    EXPECT_FALSE(service().recoveryAttempted());
    EXPECT_TRUE(QFile::exists(files->dataFilePath()));

    // Released while the service waits: the operation goes through.
    service().setRetryStepMs(20);
    // With 20 ms steps, a release after 60 ms falls within the service's wait, whereas the 2 ms
    // runs above gave up while the lock was still held; so db_port is written and db_host is kept.
    auto release = QtConcurrent::run([fd] { QThread::msleep(60); ::flock(fd, LOCK_UN); });
    service().write("db_port", "5433");
    release.waitForFinished();
    ::close(fd);
    EXPECT_EQ(service().read("db_host").value_or(""), "kept");
    EXPECT_EQ(service().read("db_port").value_or(""), "5433");
}
