/*
 * Checks how hashes keyed by id are turned into bytes and back, in a flat form and in a nested
 * one. The flat form is an argument list of key, value, key, value; the nested form stores the
 * flat bytes of each inner hash as the value. Reading replaces the target on success and leaves it
 * alone on failure.
 */
#include "log_capture.h"
#include "impl/storage_cache_util.h"

#include "arg_list.h"

#include <gtest/gtest.h>

using storage_cache_impl::StorageCacheUtil;

namespace {

TEST(StorageCacheUtilTest, EmptyHashesAreEmptyBytesAndReadBack)
{
    EXPECT_TRUE(StorageCacheUtil::toByteArray(QHash<qint64, QByteArray>()).isEmpty());
    EXPECT_TRUE(StorageCacheUtil::toByteArray(QHash<qint64, QHash<qint64, QByteArray>>()).isEmpty());

    // Starts with an entry, so that an empty result shows the target was replaced and not added
    // to.
    QHash<qint64, QByteArray> out{{9, "x"}};
    EXPECT_TRUE(StorageCacheUtil::fromByteArray(QByteArray(), &out));
    EXPECT_TRUE(out.isEmpty());
}

TEST(StorageCacheUtilTest, PairsReadBackWhateverTheirOrder)
{
    // Written by hand in descending key order: readers must not rely on the writer's order.
    ArgList args;
    args.appendInt64(2);
    args.appendByteArray("two");
    args.appendInt64(1);
    args.appendByteArray("one");
    QHash<qint64, QByteArray> out;
    ASSERT_TRUE(StorageCacheUtil::fromByteArray(args.toByteArray(), &out));
    EXPECT_EQ(out, (QHash<qint64, QByteArray>{{1, "one"}, {2, "two"}}));

    // Key 8 has an empty inner hash, whose value is empty bytes; the key must still come back.
    const QHash<qint64, QHash<qint64, QByteArray>> nested{{7, {{50, QByteArray(20, 'a')}, {100, QByteArray(20, 'b')}}},
                                                          {8, {}}};
    QHash<qint64, QHash<qint64, QByteArray>> nestedOut;
    ASSERT_TRUE(StorageCacheUtil::fromByteArray(StorageCacheUtil::toByteArray(nested), &nestedOut));
    EXPECT_EQ(nestedOut, nested);
}

TEST(StorageCacheUtilTest, APairWithoutItsValueFailsAndLeavesTheTargetAlone)
{
    // Three elements: key 1 at index 0, its value at 1, key 2 at 2. The missing value is looked
    // for at index 3, the index in the logged message.
    ArgList oddCount;
    oddCount.appendInt64(1);
    oddCount.appendByteArray("one");
    oddCount.appendInt64(2);

    ArgList badInner; // the nested form with an inner hash that does not read
    badInner.appendInt64(5);
    badInner.appendByteArray(oddCount.toByteArray());

    LogCapture log;
    QHash<qint64, QByteArray> out{{9, "kept"}};
    EXPECT_FALSE(StorageCacheUtil::fromByteArray(oddCount.toByteArray(), &out));
    EXPECT_EQ(out, (QHash<qint64, QByteArray>{{9, "kept"}}));

    QHash<qint64, QHash<qint64, QByteArray>> nestedOut{{9, {{1, "kept"}}}};
    EXPECT_FALSE(StorageCacheUtil::fromByteArray(badInner.toByteArray(), &nestedOut));
    EXPECT_EQ(nestedOut.value(9).value(1), QByteArray("kept"));
    // One message for each of the two failing calls; the inner failure makes the whole nested read
    // fail.
    EXPECT_EQ(log.criticals().size(), 2);
    EXPECT_TRUE(log.criticals().first().startsWith("\"Cannot read QByteArray by index 3"));
}

} // namespace
