#include "pool_call.h"

#include "log_capture.h"
#include "test_timing.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

bool waitFor(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(waitCeilingMs(10000));
    while (!condition() && !deadline.hasExpired())
        processEventsOrSleep(10);
    return condition();
}

} // namespace

// The caller hears of the work whatever it did: its result, or its failure in place of it, on the context's thread;
// and nothing once the context has gone.
TEST(PoolCallTest, AWorkThatThrowsIsReportedAsAFailureOnTheContextsThread)
{
    // One thread: a second call behind the first tells when the first has been posted.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    struct Case {
        const char *name;
        bool throws;
        bool keepContext;
        const char *expected;
    };
    const Case cases[] = {
        {"succeeds", false, true, "delivered 7"},
        {"throws bad_alloc", true, true, "failed"},
        {"context gone", true, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(QtCriticalMsg);
        auto context = std::make_unique<QObject>();
        QString outcome;
        QThread *calledOn = nullptr;
        bool ended = false;
        const bool throws = c.throws;
        PoolCall::run<int>(
            &pool, context.get(),
            [throws] {
                if (throws)
                    throw std::bad_alloc();
                return 7;
            },
            [&](const int &result) {
                outcome = QStringLiteral("delivered %1").arg(result);
                calledOn = QThread::currentThread();
            },
            [&] {
                outcome = QStringLiteral("failed");
                calledOn = QThread::currentThread();
            });
        if (!c.keepContext)
            context.reset();
        QObject marker;
        PoolCall::run(
            &pool, &marker, [] {}, [&ended] { ended = true; });
        ASSERT_TRUE(waitFor([&] { return ended; }));
        EXPECT_EQ(outcome, QString::fromLatin1(c.expected));
        if (!outcome.isEmpty()) {
            EXPECT_EQ(calledOn, QThread::currentThread());
        }
        EXPECT_EQ(log.contains(QStringLiteral("failed")), c.throws);
    }
}
