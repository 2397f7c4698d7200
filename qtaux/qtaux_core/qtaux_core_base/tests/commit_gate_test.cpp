#include "commit_gate.h"

#include "data_layer_exception.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Each step writes its name to the log when it runs, and "~name" when it runs as discarded.
struct Steps {
    QStringList log;
    void add(const QString &name)
    {
        CommitGate::afterCommit([this, name] { log.append(name); },
                                [this, name] { log.append(QLatin1Char('~') + name); });
    }
};

} // namespace

TEST(CommitGateTest, StepsRunAtOnceWithoutAHoldAndInOrderAfterItIsSettled)
{
    Steps steps;
    steps.add(QStringLiteral("a"));
    EXPECT_EQ(steps.log, QStringList({"a"}));

    struct Case {
        const char *name;
        void (*settle)();
        QStringList expected;
    };
    const Case cases[] = {
        {"committed", &CommitGate::release, {"b", "settled", "event", "c"}},
        {"rolled back", &CommitGate::discard, {"~b", "settled", "~c"}},
        {"rolled back now", &CommitGate::rollBack, {"~b", "settled", "~c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        steps.log.clear();
        CommitGate::hold({});
        ASSERT_TRUE(CommitGate::isHolding());
        steps.add(QStringLiteral("b"));
        CommitGate::afterSettled([&steps] { steps.log.append(QStringLiteral("settled")); });
        // An event of the rolled-back turn: nothing in its place.
        CommitGate::afterCommit([&steps] { steps.log.append(QStringLiteral("event")); });
        steps.add(QStringLiteral("c"));
        EXPECT_TRUE(steps.log.isEmpty());
        c.settle();
        EXPECT_FALSE(CommitGate::isHolding());
        EXPECT_EQ(steps.log, c.expected);
    }
    // Nothing is held over into the next hold.
    steps.log.clear();
    CommitGate::hold({});
    CommitGate::release();
    EXPECT_TRUE(steps.log.isEmpty());
}

// A step that throws (a deferred write meeting a locked database) costs only itself: the steps held behind it
// are other clients' answers, session endings and file removals of a turn that is settled all the same.
TEST(CommitGateTest, AStepThatThrowsIsLoggedAndTheStepsAfterItStillRun)
{
    struct Case {
        const char *name;
        void (*settle)();
        QStringList expected;
    };
    const Case cases[] = {
        {"committed", &CommitGate::release, {"a", "c"}},
        {"rolled back", &CommitGate::discard, {"~a", "~c"}},
        {"rolled back now", &CommitGate::rollBack, {"~a", "~c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(QtCriticalMsg);
        Steps steps;
        CommitGate::hold({});
        steps.add(QStringLiteral("a"));
        const auto fail = [] {
            throw DataLayerException(QStringLiteral("Step:1"), QStringLiteral("database is locked"));
        };
        CommitGate::afterCommit(fail, fail);
        steps.add(QStringLiteral("c"));
        EXPECT_NO_THROW(c.settle());
        EXPECT_FALSE(CommitGate::isHolding());
        EXPECT_EQ(steps.log, c.expected);
        // One line, naming the step by the function it was made in and the failure.
        ASSERT_EQ(log.size(), 1);
        const QString line = log.lines().constFirst().text;
        EXPECT_TRUE(line.contains(QStringLiteral("AStepThatThrowsIsLoggedAndTheStepsAfterItStillRun")))
            << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("database is locked"))) << line.toStdString();
    }
}

// A step that writes opens a turn of its own; when it then throws, what it wrote before the throw is undone, as
// any request's work that fails half-way is, rather than committed with whatever the next turn holds.
TEST(CommitGateTest, AStepThatThrowsAfterWritingHasItsWritesRolledBack)
{
    LogCapture log(QtCriticalMsg);
    Steps steps;
    int undone = 0;
    CommitGate::hold({});
    CommitGate::afterCommit([&undone, &steps] {
        CommitGate::hold([&undone] {
            ++undone;
            CommitGate::discard();
        });
        steps.add(QStringLiteral("written"));
        throw DataLayerException(QStringLiteral("Step:2"), QStringLiteral("database or disk is full"));
    });
    steps.add(QStringLiteral("after"));
    CommitGate::release();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(CommitGate::isHolding());
    EXPECT_EQ(steps.log, QStringList({"~written", "after"}));
}

TEST(CommitGateTest, RollBackAsksTheHolderToUndoItsWrites)
{
    int undone = 0;
    CommitGate::hold([&undone] {
        ++undone;
        CommitGate::discard();
    });
    CommitGate::rollBack();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(CommitGate::isHolding());
    // Without a hold there is nothing to undo.
    CommitGate::rollBack();
    EXPECT_EQ(undone, 1);
}

// A server that stops commits the open turn before its objects go, through the holder, whose commit settles it.
TEST(CommitGateTest, CommitNowAsksTheHolderToCommitItsWritesAndTheHeldStepsRun)
{
    Steps steps;
    int committed = 0;
    CommitGate::hold({}, [&committed] {
        ++committed;
        CommitGate::release();
    });
    steps.add(QStringLiteral("a"));
    CommitGate::commitNow();
    EXPECT_EQ(committed, 1);
    EXPECT_FALSE(CommitGate::isHolding());
    EXPECT_EQ(steps.log, QStringList({"a"}));
    // Without a hold there is nothing to commit.
    CommitGate::commitNow();
    EXPECT_EQ(committed, 1);
}

// At a stop, a held step that writes (a session ended as its connection goes) opens a new turn; commitNow settles
// that one too, so that no step is left for after the objects it reaches are gone.
TEST(CommitGateTest, CommitNowSettlesTheTurnsItsStepsOpen)
{
    Steps steps;
    int committed = 0;
    const auto holdCommitted = [&committed] {
        CommitGate::hold({}, [&committed] {
            ++committed;
            CommitGate::release();
        });
    };
    holdCommitted();
    CommitGate::afterCommit([&] {
        holdCommitted();
        steps.add(QStringLiteral("second turn"));
    });
    CommitGate::commitNow();
    EXPECT_EQ(committed, 2);
    EXPECT_FALSE(CommitGate::isHolding());
    EXPECT_EQ(steps.log, QStringList({"second turn"}));
}

TEST(CommitGateTest, AReadMarkTellsWhetherTheWritesOpenAtTheReadWereRolledBack)
{
    const CommitGate::ReadMark unheld = CommitGate::markRead();
    EXPECT_FALSE(unheld.isRolledBack());

    struct Case {
        const char *name;
        void (*settle)();
        bool rolledBack;
    };
    const Case cases[] = {
        {"committed", &CommitGate::release, false},
        {"rolled back", &CommitGate::discard, true},
        {"rolled back now", &CommitGate::rollBack, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommitGate::hold({});
        const CommitGate::ReadMark mark = CommitGate::markRead();
        EXPECT_FALSE(mark.isRolledBack());
        c.settle();
        EXPECT_EQ(mark.isRolledBack(), c.rolledBack);
        // What the next hold does is no concern of a mark taken before it.
        CommitGate::hold({});
        CommitGate::discard();
        EXPECT_EQ(mark.isRolledBack(), c.rolledBack);
    }
    EXPECT_FALSE(unheld.isRolledBack());
}
