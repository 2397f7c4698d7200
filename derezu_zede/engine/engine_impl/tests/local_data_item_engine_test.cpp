/*
 * Tests how read times of text messages are packed into local data items, listed by type and
 * deleted again. A list of ids is cut into runs of at most a hundred, each run becomes one stored
 * item with a map from message id to read time, and each item is announced by its own event. The
 * tests compare three views of the same item: the event, the listing through the engine and, after
 * a deletion, the table itself.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "local_data_item_dao.h"
#include "local_data_item_engine.h"
#include "server_data_engine_events.h"

#include <gtest/gtest.h>

namespace {

class LocalDataItemEngineTest : public EngineFixture
{
protected:
    LocalDataItemEngine *itemEngine() const { return m_engine->localDataItemEngine(); }

    // Consecutive ids in ascending order: idsFrom(1, 3) gives 1, 2, 3.
    static QList<qint64> idsFrom(qint64 first, qint64 count)
    {
        QList<qint64> ids;
        for (qint64 i = 0; i < count; ++i)
            ids.append(first + i);
        return ids;
    }

    // The map expected in an item. An id that occurs twice ends up as one entry, since insert()
    // replaces the value of a key already there.
    static QMap<qint64, qint64> readAt(const QList<qint64> &ids, qint64 readUtcMillis)
    {
        QMap<qint64, qint64> map;
        for (qint64 id : ids)
            map.insert(id, readUtcMillis);
        return map;
    }
};

} // namespace

TEST_F(LocalDataItemEngineTest, CutsTheReadTimesIntoItemsOfAHundredMessagesEach)
{
    // Descending, so each item's ids come out sorted although the list was not.
    QList<qint64> ids = idsFrom(1000, 250);
    // The list now runs from 1249 down to 1000.
    std::reverse(ids.begin(), ids.end());

    itemEngine()->createTextMessagesReadTimestampsLocalDataItems(ids, 7000);

    ASSERT_EQ(events().size(), 3);
    const QList<LocalDataItem> stored =
        itemEngine()->localDataItemsByDataType(LocalDataItemDataType::TextMessagesReadTimestamps, -1);
    ASSERT_EQ(stored.size(), 3);
    // The cut follows the order of the list as passed: 1249 to 1150, 1149 to 1050, and the
    // remaining 50 ids 1049 to 1000.
    const QList<qint64> chunks[] = {ids.mid(0, 100), ids.mid(100, 100), ids.mid(200)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto *created = events().as<LocalDataItemCreatedEngineEvent>(i);
        ASSERT_NE(created, nullptr);
        const LocalDataItem &item = created->localDataItem();
        EXPECT_EQ(item.localDataItemId(), stored.first().localDataItemId() + i); // consecutive new ids
        EXPECT_EQ(item.dataType().value(), LocalDataItemDataType::TextMessagesReadTimestamps);
        // Comparing maps ignores the order in which ids were added, so the descending run equals
        // the ascending keys.
        EXPECT_EQ(item.dataAsTextMessagesReadTimestamps(), readAt(chunks[i], 7000));
        EXPECT_EQ(stored.at(i).data(), item.data());
    }
}

TEST_F(LocalDataItemEngineTest, AHundredIdsMakeOneItemAndARepeatedIdCountsOnce)
{
    // 99 different ids and a second 1 make a list of exactly 100 entries, the most that one item
    // takes; the item's map then has 99 keys.
    QList<qint64> ids = idsFrom(1, 99);
    ids.append(1);

    itemEngine()->createTextMessagesReadTimestampsLocalDataItems(ids, 7000);

    ASSERT_EQ(events().size(), 1);
    const auto *created = events().as<LocalDataItemCreatedEngineEvent>(0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->localDataItem().dataAsTextMessagesReadTimestamps(), readAt(idsFrom(1, 99), 7000));
}

TEST_F(LocalDataItemEngineTest, AnEmptyListOrAMissingItemChangesNothing)
{
    // Covers both calls below: neither an empty list nor an unknown id is worth a log line.
    LogCapture log;
    itemEngine()->createTextMessagesReadTimestampsLocalDataItems({}, 7000);
    itemEngine()->deleteLocalDataItemByLocalDataItemId(12345);

    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    EXPECT_TRUE(
        itemEngine()->localDataItemsByDataType(LocalDataItemDataType::TextMessagesReadTimestamps, -1).isEmpty());
}

TEST_F(LocalDataItemEngineTest, ListsByTypeUpToTheLimitAndDeletesWithTheWholeItemAnnounced)
{
    itemEngine()->createTextMessagesReadTimestampsLocalDataItems(idsFrom(1, 250), 7000);
    // An item of another type, which the listing by type leaves out.
    LocalDataItemDao *dao = m_cache->localDataItemDao();
    dao->insertOrReplaceLocalDataItem(LocalDataItem(dao->nextLocalDataItemId(), LocalDataItemDataType::Undefined, "x"));
    // A limit of -1 means no limit; the 250 ids give items of 100, 100 and 50 messages.
    const QList<LocalDataItem> all =
        itemEngine()->localDataItemsByDataType(LocalDataItemDataType::TextMessagesReadTimestamps, -1);
    ASSERT_EQ(all.size(), 3);
    const QList<LocalDataItem> firstTwo =
        itemEngine()->localDataItemsByDataType(LocalDataItemDataType::TextMessagesReadTimestamps, 2);
    ASSERT_EQ(firstTwo.size(), 2);
    EXPECT_EQ(firstTwo.at(1).localDataItemId(), all.at(1).localDataItemId());
    events().clear();

    // The middle item goes, so the first and the last must both survive.
    itemEngine()->deleteLocalDataItemByLocalDataItemId(all.at(1).localDataItemId());

    ASSERT_EQ(events().size(), 1);
    const auto *deleted = events().as<LocalDataItemDeletedEngineEvent>(0);
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->localDataItem().localDataItemId(), all.at(1).localDataItemId());
    EXPECT_EQ(deleted->localDataItem().data(), all.at(1).data());
    // The check below reads the table by SQL instead of asking the engine, so the turn is finished
    // first.
    finishTurn();
    EXPECT_EQ(
        query(QStringLiteral("SELECT LOCAL_DATA_ITEM_ID FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = 1")),
        (QStringList{QString::number(all.at(0).localDataItemId()), QString::number(all.at(2).localDataItemId())}));
}
