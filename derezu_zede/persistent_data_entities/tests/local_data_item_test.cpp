/*
 * Checks a local data item whose bytes hold read times of text messages as two parallel lists, one
 * of ids and one of times. The tests write a map through the setter, compare the bytes with a list
 * pair built by hand, and read the map back. Items with another type or with unreadable bytes must
 * give an empty map and one log message.
 */
#include "arg_list.h"
#include "local_data_item.h"
#include "log_capture.h"
#include "props_bytes.h"

#include <gtest/gtest.h>

namespace {

// The time at a position belongs to the id at the same position. The lengths are not compared
// here, so the tests can also build mismatched lists.
LocalDataItem readTimestampsItem(const QList<qint64> &ids, const QList<qint64> &times)
{
    ArgList args;
    args.appendInt64List(ids);
    args.appendInt64List(times);
    return LocalDataItem(1, LocalDataItemDataType(LocalDataItemDataType::TextMessagesReadTimestamps),
                         args.toByteArray());
}

} // namespace

TEST(LocalDataItem, ReadTimestampsRoundTrip)
{
    LogCapture log;
    // Starts with another type and other bytes, so the setter has to replace both while the id
    // stays 4.
    LocalDataItem item(4, LocalDataItemDataType(LocalDataItemDataType::StorageCache), "x");
    item.setDataAsTextMessagesReadTimestamps({{7, 1000}, {3, 2000}});
    EXPECT_EQ(item.localDataItemId(), 4);
    EXPECT_EQ(item.dataType(), LocalDataItemDataType(LocalDataItemDataType::TextMessagesReadTimestamps));
    // The bytes follow ascending ids, not the order given: 7:1000 and 3:2000 are stored as ids 3,
    // 7 and times 2000, 1000.
    EXPECT_EQ(item.data(), readTimestampsItem({3, 7}, {2000, 1000}).data());
    EXPECT_EQ(item.dataAsTextMessagesReadTimestamps(), (QMap<qint64, qint64>{{7, 1000}, {3, 2000}}));
    EXPECT_EQ(item.toString(), "LocalDataItem[m_dataType.name()=TextMessagesReadTimestamps, "
                               "textMessageIds={3,7}, readTimestamps={2000,1000}]");

    item.setDataAsTextMessagesReadTimestamps({});
    // An empty map is stored as two empty lists, not as empty bytes.
    EXPECT_EQ(item.data(), readTimestampsItem({}, {}).data());
    EXPECT_TRUE(item.dataAsTextMessagesReadTimestamps().isEmpty());

    // Of a repeated id the time at its first position wins.
    EXPECT_EQ(readTimestampsItem({5, 5}, {10, 20}).dataAsTextMessagesReadTimestamps(),
              (QMap<qint64, qint64>{{5, 10}}));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(LocalDataItem, WrongTypeOrData)
{
    {
        LogCapture log;
        const LocalDataItem cache(2, LocalDataItemDataType(LocalDataItemDataType::StorageCache), "snapshot");
        EXPECT_TRUE(cache.dataAsTextMessagesReadTimestamps().isEmpty());
        EXPECT_EQ(log.single(), "Wrong data type: \"StorageCache\"");
    }
    ArgList oneList;
    oneList.appendInt64List({1});
    // Three ways to fail: three ids with two times, bytes that are no argument list, and a list
    // with the times missing.
    const LocalDataItem broken[] = {
        readTimestampsItem({1, 2, 3}, {4, 5}),
        LocalDataItem(1, LocalDataItemDataType(LocalDataItemDataType::TextMessagesReadTimestamps), hexBytes("ff")),
        LocalDataItem(1, LocalDataItemDataType(LocalDataItemDataType::TextMessagesReadTimestamps),
                      oneList.toByteArray()),
    };
    for (const LocalDataItem &item : broken) {
        // A new capture per item keeps the messages of earlier items out of single().
        LogCapture log;
        EXPECT_TRUE(item.dataAsTextMessagesReadTimestamps().isEmpty());
        EXPECT_TRUE(log.single().startsWith("Wrong args: \"")) << log.single().toStdString();
    }
}

TEST(LocalDataItem, NullItemAndDataType)
{
    const LocalDataItem item;
    EXPECT_TRUE(item.isNull());
    EXPECT_EQ(item.toString(), "LocalDataItem[m_dataType.name()=Undefined]");

    LogCapture log;
    // An unknown number gives Undefined and is also logged.
    EXPECT_EQ(LocalDataItemDataType::fromInt(3), LocalDataItemDataType(LocalDataItemDataType::Undefined));
    EXPECT_EQ(log.single(), "Unexpected value: 3");
    EXPECT_EQ(LocalDataItemDataType::fromInt(2).name(), "StorageCache");
}
