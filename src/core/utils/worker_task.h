#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace quill {

// The object that carries continuations to the UI thread. It outlives every
// holder and screen; a continuation checks that its own object still lives
// (Qt's own context argument asserts when the context dies first).
inline QObject* uiThread()
{
    return QCoreApplication::instance();
}

// The failure of a continuation whose holder or screen is gone.
class Gone : public std::runtime_error
{
public:
    Gone() : std::runtime_error("The screen or holder that asked is gone") {}
};

// Runs `work` on the worker pool (where DatabaseHelper gives it the thread's
// own connection). The future fails with the very exception `work` threw;
// QtConcurrent alone would hand it on wrapped in a QUnhandledException.
// With a pool, on that pool (a pool of one thread runs its work in the
// order asked).
//
// Asked for on the UI thread, the future finishes on the UI thread, on its
// next turn of the event loop after the work is done. Continuations are
// attached there too, and Qt 6.4 can run a continuation twice when it is
// attached on one thread while the future finishes on another (the second
// run crashes). So never block the UI thread on such a future: wait by
// running the event loop, or chain a continuation. Asked for on any other
// thread, the future finishes on the worker and may be waited on.
template <typename F>
auto runOnWorker(QThreadPool* pool, F&& work)
{
    using T = std::invoke_result_t<std::decay_t<F>&>;
    if (!pool) pool = QThreadPool::globalInstance();
    struct Outcome
    {
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
        std::exception_ptr failure;
    };
    // A bare interface, not a QPromise: a continuation that takes the result
    // leaves the state empty, and a QPromise dropped after that would run
    // the continuation once more.
    auto promise = std::make_shared<QFutureInterface<T>>();
    promise->reportStarted();
    QFuture<T> future = promise->future();
    const QCoreApplication* app = QCoreApplication::instance();
    const bool finishOnUi = app && QThread::currentThread() == app->thread();
    auto task = std::make_shared<std::decay_t<F>>(std::forward<F>(work));
    pool->start([promise, task, finishOnUi] {
        auto outcome = std::make_shared<Outcome>();
        try {
            if constexpr (std::is_void_v<T>) {
                (*task)();
            } else {
                outcome->value.emplace((*task)());
            }
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        // The finishing step is posted to the UI thread. When the application
        // goes before it runs, the step is dropped unrun: the future is then
        // left unfinished for good rather than released, because releasing
        // it would run the continuations chained on it (their objects gone
        // by then; Qt asserts on that).
        struct Pending
        {
            std::shared_ptr<QFutureInterface<T>> promise;
            bool settled = false;
            ~Pending()
            {
                if (!settled) new std::shared_ptr<QFutureInterface<T>>(std::move(promise));
            }
        };
        auto pending = std::make_shared<Pending>();
        pending->promise = promise;
        auto settle = [pending, outcome] {
            QFutureInterface<T>& done = *pending->promise;
            pending->settled = true;
            if (outcome->failure) {
                done.reportException(outcome->failure);
            } else if constexpr (!std::is_void_v<T>) {
                done.reportAndMoveResult(std::move(*outcome->value));
            }
            done.reportFinished();
        };
        QCoreApplication* ui = finishOnUi ? QCoreApplication::instance() : nullptr;
        if (ui) QMetaObject::invokeMethod(ui, std::move(settle), Qt::QueuedConnection);
        else settle();
    });
    return future;
}

template <typename F>
auto runOnWorker(F&& work)
{
    return runOnWorker(nullptr, std::forward<F>(work));
}

// The exception a finished future failed with, or none.
template <typename T>
std::exception_ptr failureOf(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The text of a failure, as the screens show it.
inline QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

// Hands the outcome of `future` to the UI thread while `owner` lives:
// `ok(value)` (or `ok()`) when it worked, `failed(text)` when it threw. The
// returned future fails with Gone when the owner went first and, with
// `rethrow`, with the work's own exception (a write hands its failure on to
// the screen); otherwise it succeeds once the outcome was handed over. A
// future cancelled without a failure cancels the returned one and calls
// neither. Called on the UI thread; `future` may finish on any thread (a
// watcher hears of it, where a continuation could be run twice).
template <typename T, typename Ok, typename Failed>
QFuture<void> whenDone(QFuture<T> future, QObject* owner, Ok ok, Failed failed, bool rethrow = false)
{
    auto handed = std::make_shared<QFutureInterface<void>>();
    handed->reportStarted();
    QFuture<void> result = handed->future();
    auto* watcher = new QFutureWatcher<T>(uiThread());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, handed, alive = QPointer<QObject>(owner), ok = std::move(ok),
                      failed = std::move(failed), rethrow]() mutable {
                         watcher->deleteLater();
                         const QFuture<T> done = watcher->future();
                         try {
                             if (!alive) throw Gone();
                             if (const std::exception_ptr failure = failureOf(done)) {
                                 failed(failureText(failure));
                                 if (rethrow) std::rethrow_exception(failure);
                             } else if (done.isCanceled()) {
                                 handed->reportCanceled();
                             } else if constexpr (std::is_void_v<T>) {
                                 ok();
                             } else {
                                 ok(done.result());
                             }
                         } catch (...) {
                             handed->reportException(std::current_exception());
                         }
                         handed->reportFinished();
                     });
    watcher->setFuture(future);
    return result;
}

}  // namespace quill
