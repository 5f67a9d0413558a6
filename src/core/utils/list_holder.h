#pragma once

#include "core/utils/worker_task.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace quill {

// The list part of a state holder: the rows are read on a worker (each
// with its own connection) and put in on the holder's thread, where the
// load asked for last decides the list; the loading flag and the last
// failure's text go with it. A change runs its write and the reload in one
// worker task. The holder supplies how to read the rows, how to put them
// in (a model reset) and how to tell its listeners.
template <typename Row>
class ListHolder
{
public:
    using Fetch = std::function<QList<Row>()>;
    using Apply = std::function<void(QList<Row>)>;
    using Notify = std::function<void()>;
    // The text kept for a failed change.
    using Describe = std::function<QString(const std::exception_ptr&)>;

    ListHolder(QObject* owner, Fetch fetch, Apply apply, Notify notify)
        : owner_(owner), fetch_(std::move(fetch)), apply_(std::move(apply)), notify_(std::move(notify))
    {
    }

    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }

    // Keeps the text and tells the listeners; the loading flag as given.
    void fail(const QString& text, bool stillLoading = false)
    {
        error_ = text;
        isLoading_ = stillLoading;
        notify_();
    }
    // Loading, no failure, listeners told.
    void begin()
    {
        isLoading_ = true;
        error_.reset();
        notify_();
    }
    // Not loading any more, listeners told.
    void end()
    {
        isLoading_ = false;
        notify_();
    }
    void clearError() { error_.reset(); }
    // A load still running no longer decides the list.
    void supersede() { ++ticket_; }

    // Never fails: a failure ends in error() and leaves the list as it was.
    QFuture<void> load()
    {
        const quint64 ticket = ++ticket_;
        begin();
        return runOnWorker([fetch = fetch_] { return read(fetch); })
            .then(uiThread(), [this, alive = QPointer<QObject>(owner_), ticket](Answer answer) {
                if (!alive) throw Gone();
                applyList(ticket, std::move(answer));
            });
    }

    // Runs `work` and then the reload on one worker. On the holder's thread
    // the list is put in (unless a newer load was asked for) and the work's
    // value handed on; a failure is kept as `describe` words it and handed
    // on.
    template <typename R, typename Work>
    QFuture<R> change(Work work, Describe describe)
    {
        struct Outcome
        {
            R value;
            Answer list;
        };
        const quint64 ticket = ++ticket_;
        begin();
        return runOnWorker([work = std::move(work), fetch = fetch_]() mutable {
                   Outcome outcome{work(), {}};
                   outcome.list = read(fetch);
                   return outcome;
               })
            .then(uiThread(), [this, alive = QPointer<QObject>(owner_), ticket,
                               describe = std::move(describe)](QFuture<Outcome> f) -> R {
                if (!alive) throw Gone();
                if (const std::exception_ptr failure = failureOf(f)) {
                    fail(describe(failure));
                    std::rethrow_exception(failure);
                }
                Outcome outcome = f.result();
                applyList(ticket, std::move(outcome.list));
                if (ticket != ticket_) end();
                return std::move(outcome.value);
            });
    }

private:
    struct Answer
    {
        QList<Row> rows;
        std::optional<QString> error;
    };

    static Answer read(const Fetch& fetch)
    {
        Answer answer;
        try {
            answer.rows = fetch();
        } catch (const std::exception& failure) {
            answer.error = QString::fromUtf8(failure.what());
        }
        return answer;
    }

    void applyList(quint64 ticket, Answer answer)
    {
        if (ticket != ticket_) return;  // a newer load was asked for
        if (answer.error) error_ = answer.error;
        else apply_(std::move(answer.rows));
        isLoading_ = false;
        notify_();
    }

    QObject* owner_;
    Fetch fetch_;
    Apply apply_;
    Notify notify_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    quint64 ticket_ = 0;
};

}  // namespace quill
