#pragma once

// Shared pieces of the benchmark programs: the throwaway database they run
// in, timing with medians, and the one output format scripts/bench.sh
// prints:
//
//   bench: <name> <median> <unit>
//   bench: <name> ratio <r>        (against a bare form measured in the same run)

#include "core/database/pg_connection.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace bench {

// Creates a fresh database on the server given by QUILL_TEST_PGHOST,
// QUILL_TEST_PGPORT, QUILL_TEST_PGUSER and QUILL_TEST_PGPASSWORD, installs
// the base schema and the upgrade scripts, and points the program's
// connection settings at it. The database is dropped when the object goes.
class ScratchDatabase
{
public:
    explicit ScratchDatabase(const QString& prefix);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const QString& name() const { return name_; }
    ConnectionParams params() const;
    // A connection of its own, outside the program's shared one.
    std::shared_ptr<PgConnection> open() const;

private:
    QString name_;
};

// Runs work `rounds` times and returns the times in milliseconds.
QList<double> time(int rounds, const std::function<void(int)>& work);
double median(QList<double> values);
double max(const QList<double>& values);

// Prints one figure line and returns the value.
double report(const QString& name, double value, const QString& unit);
void reportRatio(const QString& name, double ours, double bare);

// Watches the event loop with a 10 ms timer and keeps the largest gap
// between two ticks: how long the window could not answer.
class StallMeter
{
public:
    StallMeter();
    ~StallMeter();
    void reset();
    double longestStallMs() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Runs the event loop until done() is true or timeoutMs passes; returns the
// time it took in milliseconds (timeoutMs when it never became true).
double waitUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// Counts the paints of a widget (a view's viewport): a screen is drawn
// once its count has moved on.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget);
    int paints() const { return paints_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int paints_ = 0;
};

// The whole number given as the program's first argument, or `fallback`.
int sizeArgument(int argc, char** argv, int fallback);

// The catalogue the product screens open on: a scratch database with
// `count` products (fillCatalogue in product_catalogue.h), the program's
// connection pointed at it and its warehouses loaded into their holder.
std::unique_ptr<ScratchDatabase> openCatalogue(const QString& prefix, int count);

// Peak resident memory of this process so far, in MiB.
double peakMemoryMiB();
// Resident memory now, in MiB.
double currentMemoryMiB();

}  // namespace bench
