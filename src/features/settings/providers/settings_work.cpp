/*
 * Keeps one lazily made single-thread pool, never deleted, whose thread never expires, for store
 * writes.
 */
#include "features/settings/providers/settings_work.h"

namespace settingswork {

QThreadPool& storeWriter()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

}  // namespace settingswork
