#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

// A cancel flag shared between a screen and the work it started.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;
inline CancelFlag makeCancelFlag() { return std::make_shared<std::atomic<bool>>(false); }
inline bool isCancelled(const CancelFlag& flag) { return flag && flag->load(); }

// The failure of a transfer the user cancelled.
class TransferCancelled : public std::runtime_error
{
public:
    TransferCancelled() : std::runtime_error("Cancelled") {}
};

// Blocking HTTP GET for the worker pool, as the catalogue and the seed
// importer use it: a time-out per attempt, a few attempts with a growing
// pause on transport failures and on 5xx/429 answers, and cancellation
// between and during attempts. A transport failure after the last attempt
// throws std::runtime_error; any answer with a status is returned.
class SeedHttpClient
{
public:
    struct Answer
    {
        int status = 0;
        QByteArray body;
        QHash<QByteArray, QByteArray> headers;  // names in lower case
    };
    struct Options
    {
        int timeoutMs = 180000;
        int attempts = 4;
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 maxBytes = 512LL * 1024 * 1024;
        CancelFlag cancel;
        // Bytes received so far and the announced total (-1 when unknown).
        std::function<void(qint64, qint64)> onBytes;
    };

    static Answer get(const QString& url, const Options& options);
};
