/*
 * Checks how NetworkMessageUtil turns maps, lists, pages and charts into bytes and back. Expected
 * and broken inputs are put together by hand from hex text, le64 and ArgList, so the encoder is
 * not only compared with itself, and a LogCapture shows what a refusal reports. Empty bytes stand
 * for an empty collection but are refused for a single object. The presence map tolerates stray
 * bytes and unknown values, while the other collections are refused whole and leave the caller's
 * output as it was.
 */
#include "hex_bytes.h"
#include "log_capture.h"
#include "network_message_util.h"
#include "user_to_room_relation_set.h"

#include <gtest/gtest.h>

using client_server_protocol_impl::NetworkMessageUtil;

namespace {

// Lays the value out lowest byte first. The shift is done on the unsigned value, so negative
// numbers come out in two's complement: 1000 gives E8 03 and six zero bytes, -1 gives eight FF.
QByteArray le64(qint64 value)
{
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((quint64(value) >> (8 * i)) & 0xFF);
    return bytes;
}

// Sets the moderator flag alone; the other properties keep their defaults.
UserToRoomRelation collectedRelation(qint64 userId, qint64 roomId, bool isModerator = false)
{
    UserToRoomRelationProperties properties;
    properties.setIsModerator(isModerator);
    return UserToRoomRelation(userId, roomId, properties);
}

TEST(CollectionSerializersTest, WorkedExamples)
{
    // A presence record is nine bytes with no tags: the key 42 (2A) in eight bytes, lowest first,
    // then one status byte.
    EXPECT_EQ(NetworkMessageUtil::toByteArray(QMap<qint64, PresenceStatus>{{42, PresenceStatus::Available}}),
              hex("2A00000000000000 02"));
    // A time record is sixteen bytes, two plain 64-bit numbers; 1000 is 3E8 and is written E8 03.
    EXPECT_EQ(NetworkMessageUtil::toByteArray(QMap<qint64, qint64>{{7, 1000}}),
              hex("0700000000000000 E803000000000000"));
    // A page is a tagged list: 08 starts an Int64 of eight bytes, and 18 starts a ByteArray with a
    // four-byte length. The first page is thus 9 + 9 + 5 + 2 = 25 bytes, which is the length 19
    // (hex) in the list below; the second has no data and is 23 bytes, hex 17.
    EXPECT_EQ(NetworkMessageUtil::toByteArray(EntityPage(1, 3, hex("ABCD"))),
              hex("080100000000000000 080300000000000000 1802000000ABCD"));
    // A list is one ByteArray element per value, in list order.
    EXPECT_EQ(NetworkMessageUtil::toByteArray(EntityPageList(QList<EntityPage>{EntityPage(1, 3, hex("ABCD")),
                                                                               EntityPage(4, 4, QByteArray())})),
              hex("1819000000 080100000000000000 080300000000000000 1802000000ABCD"
                  "1817000000 080400000000000000 080400000000000000 1800000000"));
}

TEST(CollectionSerializersTest, EmptyBytes)
{
    LogCapture log;
    // The outputs start with an entry each, so the emptiness checked below proves that the call
    // cleared them and did not just leave them alone.
    QMap<qint64, PresenceStatus> presence{{1, PresenceStatus::Away}};
    QMap<qint64, qint64> times{{1, 1}};
    QMap<qint64, QByteArray> checksums{{1, "x"}};
    QList<UserToRoomRelation> relations{collectedRelation(1, 1)};
    EntityPageList pages(QList<EntityPage>{EntityPage(1, 1, "c")});
    EXPECT_TRUE(NetworkMessageUtil::fromByteArray(QByteArray(), &presence));
    EXPECT_TRUE(NetworkMessageUtil::fromByteArray(QByteArray(), &times));
    EXPECT_TRUE(NetworkMessageUtil::fromByteArray(QByteArray(), &checksums));
    EXPECT_TRUE(NetworkMessageUtil::fromByteArray(QByteArray(), &relations));
    EXPECT_TRUE(NetworkMessageUtil::fromByteArray(QByteArray(), &pages));
    EXPECT_TRUE(presence.isEmpty() && times.isEmpty() && checksums.isEmpty() && relations.isEmpty() && pages.isEmpty());
    EXPECT_TRUE(log.isEmpty());

    // A single object has required elements, so empty bytes are a failure here, and each of the
    // three calls logs exactly one line.
    UserToRoomRelation one;
    EntityPage page;
    UsersToRoomsChart chart;
    EXPECT_FALSE(NetworkMessageUtil::fromByteArray(QByteArray(), &one));
    EXPECT_FALSE(NetworkMessageUtil::fromByteArray(QByteArray(), &page));
    EXPECT_FALSE(NetworkMessageUtil::fromByteArray(QByteArray(), &chart));
    EXPECT_EQ(log.lines().size(), 3);
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Wrong args:")));
}

TEST(CollectionSerializersTest, PresenceMapIsLenient)
{
    LogCapture log;
    QMap<qint64, PresenceStatus> map;
    // Two records and two stray bytes; the second record's status 4 is no status; key 5 twice keeps the second.
    const QByteArray bytes = le64(5) + hex("02") + le64(5) + hex("03") + hex("0909");
    // The input is 9 + 9 + 2 = 20 bytes, which holds two whole records; the remaining two bytes do
    // not make the call fail.
    ASSERT_TRUE(NetworkMessageUtil::fromByteArray(bytes, &map));
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map.value(5), PresenceStatus(PresenceStatus::Away));
    // The unknown status 4 is stored as Undefined and logged, and the record is kept. Size 2 also
    // shows that the old key 5 is gone: decoding replaces the map and does not merge into it.
    ASSERT_TRUE(NetworkMessageUtil::fromByteArray(le64(1) + hex("02") + le64(2) + hex("04") + hex("0000"), &map));
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(2), PresenceStatus(PresenceStatus::Undefined));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Unexpected intValue:")));
}

TEST(CollectionSerializersTest, ModificationTimeMap)
{
    // Covers a negative key, a negative value and a key of 2^40, which would be lost if only four
    // bytes were carried.
    const QMap<qint64, qint64> original{{-3, 9}, {7, 1000}, {1LL << 40, -1}};
    QMap<qint64, qint64> decoded;
    ASSERT_TRUE(NetworkMessageUtil::fromByteArray(NetworkMessageUtil::toByteArray(original), &decoded));
    EXPECT_EQ(decoded, original);

    // A repeated key keeps the last value.
    ASSERT_TRUE(NetworkMessageUtil::fromByteArray(le64(5) + le64(100) + le64(5) + le64(200), &decoded));
    EXPECT_EQ(decoded, (QMap<qint64, qint64>{{5, 200}}));

    // Anything but whole 16-byte records is refused, the output kept.
    for (int length : {12, 24, 8, 1}) {
        // A fresh capture in each round keeps the line logged for one length from satisfying the
        // check for the next.
        LogCapture log;
        EXPECT_FALSE(NetworkMessageUtil::fromByteArray(QByteArray(length, '\1'), &decoded)) << length;
        EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Invalid byteArray.length(): ") + QString::number(length)));
        EXPECT_EQ(decoded, (QMap<qint64, qint64>{{5, 200}}));
    }
}

TEST(CollectionSerializersTest, ChecksumMap)
{
    // The second checksum is empty, and its entry must still survive the round trip.
    const QMap<qint64, QByteArray> original{{1, hex("0102")}, {9, QByteArray()}};
    QMap<qint64, QByteArray> decoded;
    ASSERT_TRUE(NetworkMessageUtil::fromByteArray(NetworkMessageUtil::toByteArray(original), &decoded));
    EXPECT_EQ(decoded, original);

    // Keys and values alternate in one flat list, so a repeated key is legal input, and the later
    // value wins.
    ArgList twice;
    twice.appendInt64(5);
    twice.appendByteArray("a");
    twice.appendInt64(5);
    twice.appendByteArray("b");
    ASSERT_TRUE(NetworkMessageUtil::fromByteArray(twice.toByteArray(), &decoded));
    EXPECT_EQ(decoded, (QMap<qint64, QByteArray>{{5, "b"}}));

    // The first bad list ends with a key that has no value, the second has key and value in the
    // wrong order.
    ArgList odd;
    odd.appendInt64(1);
    odd.appendByteArray("secret");
    odd.appendInt64(2);
    ArgList swapped;
    swapped.appendByteArray("k");
    swapped.appendInt64(1);
    for (const ArgList &bad : {odd, swapped}) {
        LogCapture log;
        EXPECT_FALSE(NetworkMessageUtil::fromByteArray(bad.toByteArray(), &decoded));
        EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Wrong args:")));
        // The log line for a refusal must not show the content of the checksums.
        EXPECT_FALSE(log.text().contains(QStringLiteral("secret")));
    }
    LogCapture log;
    // These bytes cannot be read as a list at all, so the failure comes before the types are
    // checked and has another log line.
    EXPECT_FALSE(NetworkMessageUtil::fromByteArray(hex("FF"), &decoded));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Cannot create args")));
    EXPECT_EQ(decoded, (QMap<qint64, QByteArray>{{5, "b"}}));
}

TEST(CollectionSerializersTest, RelationsPagesAndChartRoundTrip)
{
    // User 2 stands before user 1, so a decoder that sorted the list would fail the comparison
    // below.
    const QList<UserToRoomRelation> relations{collectedRelation(2, 1, true), collectedRelation(1, 9)};
    QList<UserToRoomRelation> decodedRelations;
    ASSERT_TRUE(NetworkMessageUtil::fromByteArray(NetworkMessageUtil::toByteArray(relations), &decodedRelations));
    EXPECT_EQ(decodedRelations, relations); // list order kept

    const EntityPageList pages(QList<EntityPage>{EntityPage(1, 5, QByteArray(20, 'a')), EntityPage(6, 6, "b")});
    EntityPageList decodedPages;
    ASSERT_TRUE(NetworkMessageUtil::fromByteArray(NetworkMessageUtil::toByteArray(pages), &decodedPages));
    EXPECT_EQ(decodedPages, pages);

    // Relations of the chart are a set: the same (user, room) twice arrives once.
    ArgList chartArgs;
    // The chart's elements are the target user, the user times, the room times and the relations;
    // the last three are ByteArrays with their own inner format.
    chartArgs.appendInt64(77);
    chartArgs.appendByteArray(NetworkMessageUtil::toByteArray(QMap<qint64, qint64>{{1, 10}, {2, 20}}));
    chartArgs.appendByteArray(NetworkMessageUtil::toByteArray(QMap<qint64, qint64>{{9, 90}}));
    chartArgs.appendByteArray(NetworkMessageUtil::toByteArray(
        QList<UserToRoomRelation>{collectedRelation(2, 9), collectedRelation(1, 9, true), collectedRelation(2, 9)}));
    UsersToRoomsChart chart;
    ASSERT_TRUE(NetworkMessageUtil::fromByteArray(chartArgs.toByteArray(), &chart));
    EXPECT_FALSE(chart.isNull());
    EXPECT_EQ(chart.targetUserId(), 77);
    EXPECT_EQ(chart.userIdToLastModifiedPairs().size(), 2);
    EXPECT_EQ(chart.roomIdToLastModifiedPairs().value(9), 90);
    ASSERT_EQ(chart.userToRoomRelations().size(), 2);
    // User 1 comes first although user 2 was sent first, so the order of arrival is not kept.
    EXPECT_EQ(chart.userToRoomRelations().at(0), collectedRelation(1, 9, true));

    UsersToRoomsChart again;
    ASSERT_TRUE(NetworkMessageUtil::fromByteArray(NetworkMessageUtil::toByteArray(chart), &again));
    // Compares the encoded bytes, which also requires that the chart writes its contents in a
    // stable order.
    EXPECT_EQ(NetworkMessageUtil::toByteArray(again), NetworkMessageUtil::toByteArray(chart));

    // An inner map of a bad length fails the chart with the inner line and the chart's own.
    ArgList badChart;
    badChart.appendInt64(1);
    // Twelve bytes are not a whole number of 16-byte records. The other two ByteArrays are empty
    // and therefore valid, so this is the only cause of the failure.
    badChart.appendByteArray(QByteArray(12, '\0'));
    badChart.appendByteArray(QByteArray());
    badChart.appendByteArray(QByteArray());
    LogCapture log;
    EXPECT_FALSE(NetworkMessageUtil::fromByteArray(badChart.toByteArray(), &again));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Invalid byteArray.length(): 12")));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Wrong args:")));
}

TEST(CollectionSerializersTest, UnreadableListsFailWholeAndKeepTheOutput)
{
    ArgList notByteArray;
    // The first element of both lists is a good relation, so the refusal comes from the second one
    // and must also discard what was already read.
    notByteArray.appendByteArray(NetworkMessageUtil::toByteArray(collectedRelation(1, 2)));
    notByteArray.appendInt64(3);
    ArgList notRelation;
    notRelation.appendByteArray(NetworkMessageUtil::toByteArray(collectedRelation(1, 2)));
    // An Int64 tag followed by one byte instead of eight.
    notRelation.appendByteArray(hex("0801"));
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *line;
    } cases[] = {
        {"element that is no ByteArray", notByteArray.toByteArray(), "Wrong args:"},
        {"element that is no relation", notRelation.toByteArray(), "Wrong args:"},
        {"bytes that are no list", hex("FF"), "Cannot create args"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both outputs hold an entry that does not occur in the input, so any partial write would
        // show.
        QList<UserToRoomRelation> relations{collectedRelation(8, 8)};
        EntityPageList pages(QList<EntityPage>{EntityPage(8, 8, "p")});
        LogCapture log;
        EXPECT_FALSE(NetworkMessageUtil::fromByteArray(c.bytes, &relations));
        EXPECT_FALSE(NetworkMessageUtil::fromByteArray(c.bytes, &pages));
        EXPECT_EQ(relations, QList<UserToRoomRelation>{collectedRelation(8, 8)});
        EXPECT_EQ(pages, EntityPageList(QList<EntityPage>{EntityPage(8, 8, "p")}));
        EXPECT_TRUE(log.contains(QtCriticalMsg, QString::fromLatin1(c.line)));
    }
}

} // namespace
