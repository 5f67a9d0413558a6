/*
 * Creates a throwaway PostgreSQL database, times work and reports figures for the benchmark
 * programs. ScratchDatabase creates its database through the server's "postgres" database and
 * installs the base schema over a connection of its own. It then saves its settings through
 * DatabaseHelper and runs the service schema, and on destruction closes the shared connection
 * before dropping the database. time, median and max feed report and reportRatio. StallMeter and
 * waitUntil depend on the event loop being pumped, and the memory figures come from
 * /proc/self/status, reading 0 when that file cannot be opened.
 */
#include "bench_support.h"
#include "product_catalogue.h"

#include "app/app_providers.h"
#include "core/data/transaction_controller.h"
#include "core/database/database_helper.h"
#include "core/database/schema_installer.h"
#include "features/depot/providers/depot_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QEventLoop>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

ConnectionParams serverParams(const QString& database)
{
    ConnectionParams params;
    params.host = qEnvironmentVariable("QUILL_TEST_PGHOST", QStringLiteral("127.0.0.1"));
    params.port = qEnvironmentVariableIntValue("QUILL_TEST_PGPORT");
    params.username = qEnvironmentVariable("QUILL_TEST_PGUSER", QStringLiteral("quill_test"));
    params.password = qEnvironmentVariable("QUILL_TEST_PGPASSWORD");
    params.database = database;
    return params;
}

// Takes the first token after the first line starting with field. For "VmHWM:\t 123456 kB", mid,
// trimmed and split give "123456", so 123456. A missing field gives 0.
double statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix(field);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

}  // namespace

// The name is the prefix plus a random number below 2^30, for example "quill_bench_import_52718".
ScratchDatabase::ScratchDatabase(const QString& prefix)
    : name_(QStringLiteral("%1_%2").arg(prefix).arg(QRandomGenerator::global()->bounded(1u << 30)))
{
    auto admin = PgConnection::open(serverParams(QStringLiteral("postgres")));
    admin->execute(QStringLiteral("CREATE DATABASE \"%1\"").arg(name_));
    auto store = PgConnection::open(params());
    SchemaInstaller::ensureBaseSchema(*store);
    const ConnectionParams p = params();
    DatabaseHelper::saveFullConnectionSettings(p.database, p.host, p.password, p.port, p.username);
    // The upgrade scripts, as start-up runs them (indexes among them).
    TransactionController().initServiceSchema();
}

// The shared connection is closed first, and FORCE ends any sessions still open, so the drop is
// not blocked. A failure is printed, not thrown, because it happens inside a destructor.
ScratchDatabase::~ScratchDatabase()
{
    DatabaseHelper::closeConnection();
    try {
        auto admin = PgConnection::open(serverParams(QStringLiteral("postgres")));
        admin->execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name_));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "could not drop %s: %s\n", qPrintable(name_), error.what());
    }
}

ConnectionParams ScratchDatabase::params() const
{
    return serverParams(name_);
}

std::shared_ptr<PgConnection> ScratchDatabase::open() const
{
    return PgConnection::open(params());
}

// Each round gets its own timer and its index n, from 0 to rounds-1. Nanoseconds divided by 1e6
// keep sub-millisecond precision.
QList<double> time(int rounds, const std::function<void(int)>& work)
{
    QList<double> times;
    for (int n = 0; n < rounds; ++n) {
        QElapsedTimer timer;
        timer.start();
        work(n);
        times << timer.nsecsElapsed() / 1e6;
    }
    return times;
}

// Sorts its own copy. An even size averages the two middle values: {4,1,3,2} sorts to 1,2,3,4, mid
// is 2, so (2+3)/2 = 2.5. An empty list gives 0.
double median(QList<double> values)
{
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

double max(const QList<double>& values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

double report(const QString& name, double value, const QString& unit)
{
    QTextStream(stdout) << QStringLiteral("bench: %1 %2 %3\n").arg(name).arg(value, 0, 'f', 3).arg(unit);
    return value;
}

// Prints ours/bare to two decimals, for example 12 and 4 give "3.00". A bare of 0 or less prints
// 0.
void reportRatio(const QString& name, double ours, double bare)
{
    QTextStream(stdout) << QStringLiteral("bench: %1 ratio %2\n").arg(name).arg(bare > 0 ? ours / bare : 0, 0, 'f', 2);
}

struct StallMeter::State
{
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    double longest = 0;
};

StallMeter::StallMeter() : state_(std::make_unique<State>())
{
    state_->clock.start();
    state_->timer.setInterval(10);
    state_->timer.setTimerType(Qt::PreciseTimer);
    // The lambda keeps a raw State pointer. The timer is a member of that State, so it cannot fire
    // after the State is freed.
    QObject::connect(&state_->timer, &QTimer::timeout, [s = state_.get()] {
        const qint64 now = s->clock.nsecsElapsed();
        // The gap beyond the timer's own 10 ms is time the loop was blocked.
        s->longest = std::max(s->longest, (now - s->last) / 1e6 - 10.0);
        s->last = now;
    });
    // Resetting before start measures the first gap from construction, not from a last of 0.
    reset();
    state_->timer.start();
}

StallMeter::~StallMeter() = default;

void StallMeter::reset()
{
    state_->last = state_->clock.nsecsElapsed();
    state_->longest = 0;
}

double StallMeter::longestStallMs() const
{
    return std::max(0.0, state_->longest);
}

// done() is checked before every pump. The sleep runs only when still not done, which keeps the
// loop from spinning hot between 5 ms event batches.
double waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs) return timeoutMs;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done()) QThread::usleep(200);
    }
    return clock.nsecsElapsed() / 1e6;
}

PaintCounter::PaintCounter(QWidget* widget)
{
    widget->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Paint) ++paints_;
    // Returning false lets the paint still reach the widget; it is only counted.
    return false;
}

int sizeArgument(int argc, char** argv, int fallback)
{
    // A first argument that is not a number gives 0, not fallback.
    return argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : fallback;
}

// The order matters: the scratch database first sets the shared connection's target, then
// fillCatalogue writes through it, then loadDepots reads the filled depots.
std::unique_ptr<ScratchDatabase> openCatalogue(const QString& prefix, int count)
{
    auto scratch = std::make_unique<ScratchDatabase>(prefix);
    fillCatalogue(*DatabaseHelper::getConnection(), count);
    AppProviders::instance().depotProvider().loadDepots();
    return scratch;
}

double peakMemoryMiB()
{
    // VmHWM is the peak resident size in KiB, divided by 1024 to give MiB.
    return statusKiB("VmHWM:") / 1024.0;
}

double currentMemoryMiB()
{
    return statusKiB("VmRSS:") / 1024.0;
}

}  // namespace bench
