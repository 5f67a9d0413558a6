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

}  // namespace settingswork
