#include "pool_call.h"

#include "commit_gate.h"
#include "data_layer_exception.h"
#include "failure_answerer.h"
#include "log_capture.h"
#include "pool_turns.h"
#include "test_timing.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

namespace {

bool waitFor(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(waitCeilingMs(10000));
    while (!condition() && !deadline.hasExpired())
        processEventsOrSleep(10);
    return condition();
}

// A request's handler, as far as a failure goes: it counts its failure answers, and lets its continuations go on
// while it admits them (it counts the questions).
class Answerer : public QObject, public FailureAnswerer
{
public:
    void answerStorageFailure(const DataLayerException &) override { ++answers; }
    bool admitsContinuation() override
    {
        ++questions;
        if (questionFails)
            throw DataLayerException(QStringLiteral("Answerer"), QStringLiteral("the disk is gone"));
        return admits;
    }
    int answers = 0;
    int questions = 0;
    bool admits = true;
    // The question reads the database (the requester's account), and that read fails.
    bool questionFails = false;
};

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

// A result is taken in by writes (a session stored after a password check, an upload's state): a database failure
// there answers the request that started the call, whether the result goes to that request's handler or to an
// object of its own (the storage, a shared checker); the open writes are rolled back, and the next call is served.
TEST(PoolCallTest, ADatabaseFailureInADeliveryAnswersTheRequestThatStartedTheCall)
{
    QThreadPool pool;
    struct Case {
        const char *name;
        bool contextIsTheAnswerer;
        bool startedUnderTheAnswerer;
        bool workThrows; // the failure then comes in failed
        int expectedAnswers;
    };
    const Case cases[] = {
        {"delivered to the handler", true, false, false, 1},
        {"delivered to another object", false, true, false, 1},
        {"failure delivered to another object", false, true, true, 1},
        {"nobody to answer", false, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(QtCriticalMsg);
        Answerer answerer;
        QObject other;
        QObject *context = c.contextIsTheAnswerer ? static_cast<QObject *>(&answerer) : &other;
        int rolledBack = 0;
        bool ended = false;
        const auto start = [&] {
            PoolCall::run(
                &pool, context,
                [throws = c.workThrows] {
                    if (throws)
                        throw std::bad_alloc();
                },
                [&rolledBack] {
                    CommitGate::hold([&rolledBack] {
                        ++rolledBack;
                        CommitGate::discard();
                    });
                    throw DataLayerException(QStringLiteral("Delivery:1"), QStringLiteral("disk I/O error"));
                },
                [&rolledBack] {
                    CommitGate::hold([&rolledBack] {
                        ++rolledBack;
                        CommitGate::discard();
                    });
                    throw DataLayerException(QStringLiteral("Failed:1"), QStringLiteral("disk I/O error"));
                });
        };
        if (c.startedUnderTheAnswerer)
            FailureAnswerer::guard(&answerer, start);
        else
            start();
        ASSERT_TRUE(waitFor([&] { return rolledBack == 1; }));
        // The next call to the same context is served.
        PoolCall::run(
            &pool, context, [] {}, [&ended] { ended = true; });
        ASSERT_TRUE(waitFor([&] { return ended; }));
        EXPECT_FALSE(CommitGate::isHolding());
        EXPECT_EQ(answerer.answers, c.expectedAnswers);
        // Unanswered, the failure is logged at least.
        EXPECT_EQ(log.contains(QStringLiteral("disk I/O error")), c.expectedAnswers == 0);
    }
}

// A result for a request's handler, or for an object of the handler's, is taken only while the handler admits it
// (its requester still stands): neither the result nor the failure runs otherwise. A result for an object of no
// request's (a shared worker) is taken whoever started the call.
TEST(PoolCallTest, AResultGoesOnOnlyWhileTheRequestItContinuesAdmitsIt)
{
    QThreadPool pool;
    struct Case {
        const char *name;
        bool behindTheAnswerer; // the context is the handler's child
        bool throws;
        bool admits;
        bool expectedTaken;
    };
    const Case cases[] = {
        {"admitted", true, false, true, true},
        {"refused", true, false, false, false},
        {"refused, its failure", true, true, false, false},
        {"a shared worker's result", false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(QtCriticalMsg);
        Answerer answerer;
        answerer.admits = c.admits;
        QObject child(&answerer);
        QObject shared;
        QObject *context = c.behindTheAnswerer ? &child : &shared;
        bool taken = false;
        FailureAnswerer::guard(&answerer, [&] {
            PoolCall::run(
                &pool, context,
                [throws = c.throws] {
                    if (throws)
                        throw std::bad_alloc();
                },
                [&taken] { taken = true; }, [&taken] { taken = true; });
        });
        bool ended = false;
        QObject marker;
        pool.waitForDone();
        PoolCall::run(
            &pool, &marker, [] {}, [&ended] { ended = true; });
        ASSERT_TRUE(waitFor([&] { return ended; }));
        EXPECT_EQ(taken, c.expectedTaken);
        EXPECT_EQ(answerer.questions, c.behindTheAnswerer ? 1 : 0);
    }
}

// The question may read the database (the requester's account): when that read fails, the request asked about is
// answered with its failure and goes no further, whoever asks (a line of held decisions, a retry, a timer), not only
// a pool's result, whose delivery answers failures of its own.
TEST(PoolCallTest, AQuestionThatFailsInTheDatabaseAnswersItsRequestAndRefusesTheContinuation)
{
    LogCapture log(QtCriticalMsg);
    Answerer answerer;
    answerer.questionFails = true;
    QObject child(&answerer);
    bool admitted = true;
    EXPECT_NO_THROW(admitted = FailureAnswerer::continuationAdmitted(&child));
    EXPECT_FALSE(admitted);
    EXPECT_EQ(answerer.answers, 1);
    EXPECT_EQ(answerer.questions, 1);
}

// A pool takes its callers' works in turn by owner: one owner's queue of works does not stand before another's next
// one, the calls made outside any owner's scope take a turn of their own, and a delivery starts its follow-up under
// the owner of the call it continues.
TEST(PoolCallTest, APoolTakesItsOwnersWorksInTurn)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QObject context;
    std::mutex mutex;
    std::condition_variable released;
    bool isReleased = false;
    QStringList begun;
    const auto record = [&](const QString &what) {
        const std::lock_guard<std::mutex> lock(mutex);
        begun.append(what);
    };
    int delivered = 0;
    const auto call = [&](const QString &what, std::function<void()> deliver = {}) {
        PoolCall::run(
            &pool, &context, [&record, what] { record(what); },
            [&delivered, deliver = std::move(deliver)] {
                ++delivered;
                if (deliver)
                    deliver();
            });
    };
    // The one thread is held until every call is queued.
    {
        const PoolTurns::OwnerScope owner("holder");
        PoolCall::run(
            &pool, &context,
            [&] {
                std::unique_lock<std::mutex> lock(mutex);
                released.wait(lock, [&] { return isReleased; });
            },
            [&delivered] { ++delivered; });
    }
    QByteArray followUpOwner;
    {
        const PoolTurns::OwnerScope owner("flooder");
        for (int i = 1; i <= 4; ++i)
            call(QStringLiteral("flooder %1").arg(i), i == 1 ? std::function<void()>([&] {
                followUpOwner = PoolTurns::owner();
                call(QStringLiteral("flooder's follow-up"));
            })
                                                              : std::function<void()>());
    }
    {
        const PoolTurns::OwnerScope owner("other");
        call(QStringLiteral("other 1"));
        call(QStringLiteral("other 2"));
    }
    call(QStringLiteral("server"));
    EXPECT_TRUE(PoolTurns::owner().isEmpty());
    {
        const std::lock_guard<std::mutex> lock(mutex);
        isReleased = true;
    }
    released.notify_all();
    ASSERT_TRUE(waitFor([&] { return delivered == 9; }));
    EXPECT_EQ(followUpOwner, QByteArray("flooder"));
    // The follow-up is queued behind the flooder's own works, after the other owners' turns.
    EXPECT_EQ(begun, QStringList({"flooder 1", "other 1", "server", "flooder 2", "other 2", "flooder 3", "flooder 4",
                                  "flooder's follow-up"}));
}
