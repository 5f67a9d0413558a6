#pragma once

#include "core/utils/worker_task.h"

#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>
#include <exception>
#include <functional>
#include <type_traits>

namespace settingswork {

// The one worker that writes the store profile for the settings pages:
// writes run one after the other in the order asked, so two quick flips of
// a switch end with the second one stored.
QThreadPool& storeWriter();

// Runs `work` on `pool` (the store writer) or the shared worker pool; the
// future fails with the exception `work` threw.
template <typename F>
auto run(QThreadPool* pool, F&& work)
{
    return quill::runOnWorker(pool, std::forward<F>(work));
}

// Hands the outcome of `future` to `ok` or `failed` (with the error's text)
// on the UI thread, only while `owner` lives.
template <typename T, typename Ok, typename Failed>
void whenDone(QFuture<T> future, QObject* owner, Ok ok, Failed failed)
{
    future.then(quill::uiThread(), [alive = QPointer<QObject>(owner), ok, failed](QFuture<T> done) {
        if (!alive) return;
        if (const std::exception_ptr failure = quill::failureOf(done)) {
            failed(quill::failureText(failure));
            return;
        }
        if constexpr (std::is_void_v<T>) ok();
        else ok(done.result());
    });
}

}  // namespace settingswork
