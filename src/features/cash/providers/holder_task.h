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
    return quill::whenDone(quill::runOnWorker(std::move(work)), holder, std::move(done), std::move(failed), rethrow);
}

}  // namespace cashtask
