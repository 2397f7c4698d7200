/*
 * Pins down which entry LruHash evicts once its maximum count is exceeded, and how its stamps are
 * numbered. Both put() and touch() make an entry the newest. The counter behind the stamps is
 * shared by all hashes of one value type, which is why the tests use value types of their own.
 */
#include "impl/lru_hash.h"

#include <gtest/gtest.h>

#include <QString>

using storage_cache_impl::LruHash;

namespace {

// A value type of its own, so that the stamp counter is not shared with other tests.
struct Probe {
    int value = 0;
};

TEST(LruHashTest, EvictsTheLeastRecentlyUsedEntryAndKeepsTheOneJustTouched)
{
    LruHash<Probe> hash(3);
    hash.put(1, Probe{10});
    hash.put(2, Probe{20});
    hash.put(3, Probe{30});
    ASSERT_NE(hash.touch(1), nullptr); // 2 is now the oldest
    // The fourth entry exceeds the maximum of 3; from oldest to newest the others are 2, 3, 1, so
    // 2 goes.
    hash.put(4, Probe{40});

    EXPECT_EQ(hash.size(), 3);
    EXPECT_FALSE(hash.contains(2));
    ASSERT_NE(hash.touch(1), nullptr);
    EXPECT_EQ(hash.touch(1)->value, 10);
    EXPECT_TRUE(hash.contains(3));
    EXPECT_TRUE(hash.contains(4));
}

TEST(LruHashTest, PutReplacesAnEntryOfTheSameIdWithoutGrowing)
{
    LruHash<Probe> hash(2);
    hash.put(1, Probe{1});
    hash.put(2, Probe{2});
    hash.put(1, Probe{11}); // refreshed: 2 is the oldest now
    EXPECT_EQ(hash.size(), 2);
    hash.put(3, Probe{3});
    EXPECT_FALSE(hash.contains(2));
    EXPECT_EQ(hash.touch(1)->value, 11);
}

TEST(LruHashTest, RemoveAndClearLeaveNoStaleOrderBehind)
{
    LruHash<Probe> hash(2);
    hash.put(1, Probe{1});
    hash.put(2, Probe{2});
    hash.remove(1);
    hash.remove(42); // absent: nothing happens
    EXPECT_EQ(hash.touch(1), nullptr);
    hash.put(3, Probe{3});
    hash.put(4, Probe{4}); // evicts 2, the only older entry
    EXPECT_FALSE(hash.contains(2));
    EXPECT_EQ(hash.size(), 2);

    hash.clear();
    EXPECT_EQ(hash.size(), 0);
    hash.put(5, Probe{5});
    EXPECT_EQ(hash.size(), 1);
}

TEST(LruHashTest, StampsComeFromOneCounterPerValueTypeThatClearDoesNotReset)
{
    struct Other {
        int value = 0;
    };
    LruHash<Other> first;
    LruHash<Other> second;
    const auto start = LruHash<Other>::peekNextStamp();
    first.put(1, Other{});
    second.put(1, Other{});
    first.clear();
    first.put(2, Other{});
    // Three puts over two hashes give three stamps, and the clear() between them takes none back.
    EXPECT_EQ(LruHash<Other>::peekNextStamp(), start + 3);
    EXPECT_EQ(LruHash<Probe>::DefaultMaximumCount, 1024);
    EXPECT_EQ(first.maximumCount(), 1024);
}

} // namespace
