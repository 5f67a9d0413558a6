#include "core/utils/worker_task.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <QList>
#include <QThread>
#include <QThreadPool>
#include <cstdlib>
#include <stdexcept>

namespace {

TEST(WorkerTaskTest, TheAnswerComesBackOnTheUiThreadOnceAndAfterTheCall)
{
    // Many short works, each continuation attached right after the call:
    // every one runs once, on this thread, never inside the call itself.
    QList<QFuture<void>> chained;
    int answered = 0;
    bool inCall = false;
    for (int n = 0; n < 200; ++n) {
        inCall = true;
        chained << quill::runOnWorker([n] { return n; }).then(quill::uiThread(), [&, n](QFuture<int> done) {
            EXPECT_FALSE(inCall) << "answered inside the call";
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            EXPECT_EQ(done.takeResult(), n);  // taken: the stored state empties
            ++answered;
        });
        inCall = false;
    }
    ASSERT_TRUE(waitFor([&] { return answered == 200; }, 10000));
    for (const QFuture<void>& f : chained) EXPECT_TRUE(f.isFinished());
    chained.clear();  // dropping the futures runs nothing again
    waitFor([] { return false; }, 50);
    EXPECT_EQ(answered, 200);
}

TEST(WorkerTaskTest, FailuresReachTheCallerAsThrownAndOffUiCallersMayWait)
{
    QFuture<int> failed = quill::runOnWorker([]() -> int { throw std::invalid_argument("no such product"); });
    ASSERT_TRUE(waitFor([&] { return failed.isFinished(); }, 5000));
    const std::exception_ptr failure = quill::failureOf(failed);
    ASSERT_TRUE(failure);
    EXPECT_EQ(quill::failureText(failure), "no such product");
    EXPECT_THROW(std::rethrow_exception(failure), std::invalid_argument);

    // A worker asking another worker may block on the answer: it is not
    // carried through the UI thread, which is busy waiting here.
    QFuture<int> nested = quill::runOnWorker([] {
        return quill::runOnWorker([] { return 41; }).result() + 1;
    });
    ASSERT_TRUE(waitFor([&] { return nested.isFinished(); }, 5000));
    EXPECT_EQ(nested.result(), 42);
}

TEST(WorkerTaskTest, WhenDoneHandsOverWhileTheOwnerLives)
{
    auto owner = std::make_unique<QObject>();
    int got = 0;
    QString error;
    QFuture<void> handed = quill::whenDone(quill::runOnWorker([] { return 7; }), owner.get(),
                                           [&](int v) { got = v; }, [&](const QString& e) { error = e; });
    ASSERT_TRUE(waitFor([&] { return handed.isFinished(); }, 5000));
    EXPECT_EQ(got, 7);
    EXPECT_TRUE(error.isEmpty());

    QFuture<void> refused = quill::whenDone(
        quill::runOnWorker([]() -> int { throw std::runtime_error("disk full"); }), owner.get(),
        [&](int v) { got = v; }, [&](const QString& e) { error = e; }, true);
    ASSERT_TRUE(waitFor([&] { return refused.isFinished(); }, 5000));
    EXPECT_EQ(error, "disk full");
    EXPECT_THROW(refused.waitForFinished(), std::runtime_error);

    // The owner goes before the answer: nothing is called, the caller hears Gone.
    got = 0;
    QFuture<void> late = quill::whenDone(quill::runOnWorker([] {
                                             QThread::msleep(50);
                                             return 9;
                                         }),
                                         owner.get(), [&](int v) { got = v; }, [&](const QString& e) { error = e; });
    owner.reset();
    ASSERT_TRUE(waitFor([&] { return late.isFinished(); }, 5000));
    EXPECT_EQ(got, 0);
    EXPECT_THROW(late.waitForFinished(), quill::Gone);
}

}  // namespace

TEST(WorkerTaskDeathTest, WorkUnansweredWhenTheApplicationGoesRunsNoneOfItsContinuations)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int ran = 0;
            (void)quill::runOnWorker([] { return 1; })
                .then(quill::uiThread(), [&](int) { ++ran; })
                .onFailed(quill::uiThread(), [&] { ++ran; });
            // The work is done and its answer posted, but the event loop
            // never turns again: the application goes first, as at the end
            // of main() while a load is still on its way.
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::instance()->~QCoreApplication();
            std::_Exit(ran == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
