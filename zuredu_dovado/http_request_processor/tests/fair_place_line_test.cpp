#include "handlers/fair_place_line.h"

#include <gtest/gtest.h>

#include <memory>

using http_request_processor_impl::FairPlaceLine;

namespace {

constexpr qint64 kAnn = 1, kBob = 2, kCarol = 3;

// Ann fills both places and queues three more; bob and carol come later with one each. A freed place goes to the
// waiter whose user holds fewest, the earliest of equals first: bob and carol are not held behind ann's queue.
TEST(FairPlaceLineTest, AFreePlaceGoesToTheWaiterWhoHoldsFewest)
{
    FairPlaceLine line(2);
    ASSERT_TRUE(line.tryTake(kAnn));
    ASSERT_TRUE(line.tryTake(kAnn));
    EXPECT_FALSE(line.tryTake(kBob));

    QObject ann3, ann4, ann5, bob1, carol1;
    line.wait(kAnn, &ann3);
    line.wait(kAnn, &ann4);
    line.wait(kAnn, &ann5);
    line.wait(kBob, &bob1);
    line.wait(kCarol, &carol1);
    EXPECT_EQ(line.takeNext(), nullptr) << "no place is free";
    EXPECT_FALSE(line.hasFreePlaceAndWaiter());

    line.release(kAnn);
    EXPECT_TRUE(line.hasFreePlaceAndWaiter());
    EXPECT_EQ(line.takeNext(), &bob1);
    // Ann holds none now, as carol, and was there first.
    line.release(kAnn);
    EXPECT_EQ(line.takeNext(), &ann3);
    line.release(kBob);
    EXPECT_EQ(line.takeNext(), &carol1);
    line.release(kCarol);
    EXPECT_EQ(line.takeNext(), &ann4);
    line.release(kAnn);
    EXPECT_EQ(line.takeNext(), &ann5);
    EXPECT_FALSE(line.hasFreePlaceAndWaiter());
}

// A place is free, yet someone waits for it: a newcomer queues behind instead of passing. A waiter deleted while it
// waited is passed over, and those left at the end are handed out once.
TEST(FairPlaceLineTest, NewcomersQueueAndDeletedWaitersArePassedOver)
{
    FairPlaceLine line(1);
    ASSERT_TRUE(line.tryTake(kAnn));
    auto gone = std::make_unique<QObject>();
    QObject bob1, bob2, carol1;
    line.wait(kBob, gone.get());
    line.wait(kBob, &bob1);
    line.release(kAnn);
    EXPECT_FALSE(line.tryTake(kCarol)) << "the free place is bob's";
    line.wait(kCarol, &carol1);

    gone.reset();
    EXPECT_EQ(line.takeNext(), &bob1);
    line.wait(kBob, &bob2);
    line.release(kBob);
    EXPECT_EQ(line.takeNext(), &carol1);

    EXPECT_EQ(line.dropWaiting(), QList<QObject *>{&bob2});
    EXPECT_TRUE(line.dropWaiting().isEmpty());
    line.release(kCarol);
    EXPECT_TRUE(line.tryTake(kAnn));
}

} // namespace
