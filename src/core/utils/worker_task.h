#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>
#include <exception>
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
template <typename F>
auto runOnWorker(QThreadPool* pool, F&& work)
{
    using T = std::invoke_result_t<std::decay_t<F>&>;
    if (!pool) pool = QThreadPool::globalInstance();
    if constexpr (std::is_void_v<T>) {
        return QtConcurrent::run(pool, [work = std::forward<F>(work)]() mutable -> std::exception_ptr {
                   try {
                       work();
                       return nullptr;
                   } catch (...) {
                       return std::current_exception();
                   }
               })
            .then([](std::exception_ptr failure) {
                if (failure) std::rethrow_exception(failure);
            });
    } else {
        struct Outcome
        {
            std::optional<T> value;
            std::exception_ptr failure;
        };
        return QtConcurrent::run(pool, [work = std::forward<F>(work)]() mutable {
                   Outcome outcome;
                   try {
                       outcome.value.emplace(work());
                   } catch (...) {
                       outcome.failure = std::current_exception();
                   }
                   return outcome;
               })
            .then([](Outcome outcome) -> T {
                if (outcome.failure) std::rethrow_exception(outcome.failure);
                return std::move(*outcome.value);
            });
    }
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
// the screen); otherwise it succeeds once the outcome was handed over.
template <typename T, typename Ok, typename Failed>
QFuture<void> whenDone(QFuture<T> future, QObject* owner, Ok ok, Failed failed, bool rethrow = false)
{
    return future.then(uiThread(), [alive = QPointer<QObject>(owner), ok = std::move(ok), failed = std::move(failed),
                                    rethrow](QFuture<T> done) {
        if (!alive) throw Gone();
        if (const std::exception_ptr failure = failureOf(done)) {
            failed(failureText(failure));
            if (rethrow) std::rethrow_exception(failure);
            return;
        }
        if constexpr (std::is_void_v<T>) {
            ok();
        } else {
            ok(done.result());
        }
    });
}

}  // namespace quill
