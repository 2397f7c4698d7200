#include "byte_budget.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// A claim is let in while the owner's share and the whole stay within their bounds, to the byte; one past either is
// refused and holds nothing; what a claim held is given back when it goes, moved claims included, so that the owner
// and the others may claim it again.
TEST(ByteBudgetTest, ClaimsStayWithinTheOwnersShareAndTheWhole)
{
    ByteBudget budget(1000, 400);
    ByteBudget::Claim a1 = budget.tryClaim("a", 300);
    ASSERT_FALSE(a1.isEmpty());
    EXPECT_TRUE(budget.tryClaim("a", 101).isEmpty()) << "past a's share";
    ByteBudget::Claim a2 = budget.tryClaim("a", 100);
    ASSERT_FALSE(a2.isEmpty()) << "up to a's share, to the byte";
    EXPECT_EQ(budget.heldBy("a"), 400);

    std::vector<ByteBudget::Claim> others;
    for (const QByteArray owner : {"b", "c"})
        others.push_back(budget.tryClaim(owner, 250));
    ASSERT_FALSE(others.back().isEmpty());
    EXPECT_EQ(budget.held(), 900);
    EXPECT_TRUE(budget.tryClaim("d", 101).isEmpty()) << "past the whole, though within d's share";
    EXPECT_EQ(budget.heldBy("d"), 0);
    EXPECT_EQ(budget.held(), 900);

    // Moved, a claim is given back once, by the one that holds it last.
    ByteBudget::Claim moved = std::move(a1);
    EXPECT_TRUE(a1.isEmpty());
    EXPECT_EQ(budget.heldBy("a"), 400);
    moved = ByteBudget::Claim();
    EXPECT_EQ(budget.heldBy("a"), 100);
    EXPECT_FALSE(budget.tryClaim("d", 100).isEmpty()) << "a temporary claim goes at once";
    others.clear();
    a2.giveBack();
    a2.giveBack();
    EXPECT_EQ(budget.heldBy("a"), 0);
    EXPECT_EQ(budget.held(), 0);
}

// Output is added without a claim and may pass the whole; claims made meanwhile are refused until it is let go.
TEST(ByteBudgetTest, BytesAddedWithoutAClaimCountAgainstTheWhole)
{
    ByteBudget budget(1000);
    budget.add(990);
    EXPECT_TRUE(budget.tryClaim("a", 11).isEmpty());
    budget.add(100);
    EXPECT_TRUE(budget.isExceeded());
    budget.release(1090);
    EXPECT_FALSE(budget.tryClaim("a", 1000).isEmpty());
    EXPECT_EQ(budget.held(), 0);
}
