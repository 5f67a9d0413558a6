#pragma once

#include "features/production/providers/production_provider.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QFuture>
#include <gtest/gtest.h>

// The state holder answers on the event loop: these run it until it has.
inline void settle(const QFuture<void>& future)
{
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }, 15000)) << "load did not end";
}

inline std::optional<QString> settle(const QFuture<std::optional<QString>>& future)
{
    const bool done = waitFor([&] { return future.isFinished(); }, 15000);
    EXPECT_TRUE(done) << "action did not end";
    if (!done || future.resultCount() == 0) return QStringLiteral("(no outcome)");
    return future.result();
}

// Until nothing is loading or saving, after the posted events (a load
// started from a zero timer) have run.
inline void settle(const ProductionProvider& provider)
{
    for (int n = 0; n < 3; ++n) QCoreApplication::processEvents();
    EXPECT_TRUE(waitFor([&] { return !provider.isLoading() && !provider.isSaving(); }, 15000));
}
