#include "output_budget.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// The budget's clock in the tests: it moves only when a test moves it.
std::atomic<qint64> g_nowMsec{1000};

qint64 testClock()
{
    return g_nowMsec.load();
}

struct FakeHolder : OutputBudget::Holder {
    explicit FakeHolder(qint64 queued)
        : queued(queued)
    {
    }
    qint64 heldBytes() const override { return queued; }
    void pauseForBudget() override { ++pauses; }
    qint64 queued;
    int pauses = 0;
};

} // namespace

// The default is 512 MiB or an eighth of the machine's memory, whichever is smaller; a limit below 1 is raised to 1.
TEST(OutputBudgetTest, TheDefaultLimitIsAtMost512MiB)
{
    EXPECT_GT(OutputBudget::defaultLimit(), 0);
    EXPECT_LE(OutputBudget::defaultLimit(), qint64(512) * 1024 * 1024);
    const qint64 before = OutputBudget::limit();
    const auto restore = qScopeGuard([before] { OutputBudget::setLimit(before); });
    OutputBudget::setLimit(-5);
    EXPECT_EQ(OutputBudget::limit(), 1);
}

// Past the bound the largest holders are paused, largest first, until what they hold covers the excess; holders
// withdrawn are asked for nothing; below the bound nobody is.
TEST(OutputBudgetTest, ReliefPausesTheLargestHoldersUntilTheExcessIsCovered)
{
    const qint64 limitBefore = OutputBudget::limit();
    const qint64 held = OutputBudget::held();
    const auto restore = qScopeGuard([limitBefore] {
        OutputBudget::setLimit(limitBefore);
        OutputBudget::setClock(nullptr);
    });
    OutputBudget::setClock(&testClock);
    std::vector<std::unique_ptr<FakeHolder>> holders;
    for (const qint64 queued : {300, 5000, 700, 4000, 9000})
        holders.push_back(std::make_unique<FakeHolder>(queued));
    for (const auto &holder : holders)
        OutputBudget::enroll(holder.get());
    OutputBudget::withdraw(holders[4].get());

    OutputBudget::setLimit(held + 20000);
    OutputBudget::add(10000);
    OutputBudget::relieve();
    for (const auto &holder : holders)
        EXPECT_EQ(holder->pauses, 0);

    // 8,000 over: the holders of 5,000 and 4,000 cover it; the one of 9,000 has withdrawn. Relief looks again only
    // a moment after its last look: a call within it pauses nobody.
    OutputBudget::add(18000);
    g_nowMsec += OutputBudget::RelieveIntervalMsec - 1;
    OutputBudget::relieve();
    for (const auto &holder : holders)
        EXPECT_EQ(holder->pauses, 0);
    g_nowMsec += 1;
    OutputBudget::relieve();
    EXPECT_EQ(holders[1]->pauses, 1);
    EXPECT_EQ(holders[3]->pauses, 1);
    EXPECT_EQ(holders[0]->pauses + holders[2]->pauses + holders[4]->pauses, 0);

    OutputBudget::release(28000);
    for (const auto &holder : holders)
        OutputBudget::withdraw(holder.get());
    EXPECT_EQ(OutputBudget::held(), held);
}
