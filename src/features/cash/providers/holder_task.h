#pragma once

#include "core/utils/worker_task.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <exception>
#include <type_traits>
#include <utility>

namespace cashtask {

// Runs `work` on a worker and hands its outcome to the holder's thread:
// `done(value)` (or `done()`) when it worked, `failed(text)` when it threw.
// With `rethrow` the returned future fails with the work's exception (writes
// hand their failure on to the screen); otherwise it always succeeds.
template <typename Work, typename Done, typename Failed>
QFuture<void> run(QObject* holder, Work work, Done done, Failed failed, bool rethrow)
{
    using T = std::invoke_result_t<Work&>;
    QPointer<QObject> alive(holder);
    return quill::runOnWorker(std::move(work))
        .then(quill::uiThread(), [alive, done = std::move(done), failed = std::move(failed), rethrow](QFuture<T> f) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(f)) {
                failed(quill::failureText(failure));
                if (rethrow) std::rethrow_exception(failure);
                return;
            }
            if constexpr (std::is_void_v<T>) {
                done();
            } else {
                done(f.result());
            }
        });
}

}  // namespace cashtask
