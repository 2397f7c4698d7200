/*
 * Checks a set kept as a sorted list without repeats. Construction sorts and drops repeats, and
 * insert and remove keep that order, so values() and iteration run ascending. Equality depends on
 * the elements alone, not on how the set was built.
 */
#include "flat_set.h"

#include <gtest/gtest.h>

using Ids = QList<qint64>;

TEST(FlatSetTest, ConstructionSortsAndDropsRepeats)
{
    EXPECT_EQ(FlatSet<qint64>(Ids{5, 3, 5, 1}).values(), Ids({1, 3, 5}));
    EXPECT_EQ((FlatSet<qint64>{9, 9, 2}).values(), Ids({2, 9}));
    EXPECT_TRUE(FlatSet<qint64>(Ids{}).isEmpty());
    EXPECT_TRUE((FlatSet<qint64>{}).isEmpty());
    EXPECT_EQ((FlatSet<qint64>{1, -1}).values(), Ids({-1, 1}));
    // Compared as signed, 4294967295 would be -1 and come first.
    EXPECT_EQ((FlatSet<quint32>{4294967295u, 1u}).values(), QList<quint32>({1u, 4294967295u}));
    // Lists that already come ascending, as ids read in key order do.
    EXPECT_EQ(FlatSet<qint64>(Ids{1, 1, 2, 3, 3}).values(), Ids({1, 2, 3}));
    EXPECT_EQ(FlatSet<qint64>(Ids{-4, 0, 7}).values(), Ids({-4, 0, 7}));
    // Ascending up to the last item: a shortcut for sorted input must look at the whole list, or
    // the second 1 would stay.
    EXPECT_EQ(FlatSet<qint64>(Ids{1, 2, 2, 1}).values(), Ids({1, 2}));
}

TEST(FlatSetTest, InsertKeepsOrder)
{
    // Covers a value past the end, one present in the middle and at the end, a gap, the front and
    // an empty set.
    const struct
    {
        Ids start;
        qint64 value;
        Ids expected;
    } cases[] = {
        {{1, 3, 5}, 7, {1, 3, 5, 7}}, {{1, 3, 5}, 3, {1, 3, 5}}, {{1, 3, 5}, 5, {1, 3, 5}},
        {{1, 3, 5}, 2, {1, 2, 3, 5}}, {{1, 3, 5}, 0, {0, 1, 3, 5}}, {{}, 4, {4}},
    };
    for (const auto &c : cases) {
        FlatSet<qint64> set(c.start);
        set.insert(c.value);
        EXPECT_EQ(set.values(), c.expected) << c.value;
        EXPECT_TRUE(set.contains(c.value));
    }
}

TEST(FlatSetTest, RemoveAndContains)
{
    FlatSet<qint64> set{1, 3, 5};
    EXPECT_FALSE(set.remove(4));
    EXPECT_EQ(set.values(), Ids({1, 3, 5}));
    EXPECT_TRUE(set.remove(3));
    EXPECT_EQ(set.values(), Ids({1, 5}));
    EXPECT_FALSE(set.contains(3));
    EXPECT_TRUE(set.contains(5));
    // Larger than each element, so the search ends past the last one, where there is nothing to
    // compare with.
    EXPECT_FALSE(set.contains(6));
    EXPECT_FALSE(FlatSet<qint64>().remove(1));
    EXPECT_FALSE(FlatSet<qint64>().contains(1));
}

TEST(FlatSetTest, CopiesAreIndependent)
{
    const Ids source{3, 1};
    FlatSet<qint64> a(source);
    FlatSet<qint64> b = a;
    b.insert(2);
    a.remove(1);
    EXPECT_EQ(a.values(), Ids({3}));
    EXPECT_EQ(b.values(), Ids({1, 2, 3}));
    // The set sorts its own copy; the caller's list keeps its order.
    EXPECT_EQ(source, Ids({3, 1}));
    EXPECT_NE(a, b);
    EXPECT_EQ(b, (FlatSet<qint64>{3, 2, 1}));

    Ids walked;
    for (qint64 id : b) {
        walked << id;
    }
    EXPECT_EQ(walked, Ids({1, 2, 3}));
}

TEST(FlatSetTest, EmptySetsAreEqualWhetherOrNotTheyHoldStorage)
{
    FlatSet<qint64> emptied{7};
    emptied.remove(7); // keeps its allocated storage
    const FlatSet<qint64> neverFilled;
    EXPECT_TRUE(emptied == neverFilled);
    EXPECT_TRUE(neverFilled == emptied);
    EXPECT_FALSE(emptied != neverFilled);
    EXPECT_FALSE(FlatSet<qint64>{1} == neverFilled);
    EXPECT_TRUE((FlatSet<qint64>{1, 2}) == (FlatSet<qint64>{2, 1}));
}
