/*
 * Exercises how read marks are set, stored and announced by the text message engine, along with
 * its queries for neighbours, latest messages, discussions, meetings, pages and checksums. A test
 * creates messages through the engine, clears the recorded events, makes the call it is about, and
 * then compares the events, the critical log lines and the stored marks. Two ways of marking are
 * told apart throughout: setting explicit read times renews a message's modification time and
 * reports a refusal, while marking as read leaves that time alone and records the marks in local
 * data items. Ann is the reader in these tests, and the other room supplies the messages she may
 * not see.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "local_data_item_engine.h"
#include "server_data_engine_events.h"
#include "text_message_engine.h"
#include "text_message_engine_events.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Bob is also a member of the other room, whose messages are foreign to ann.
class TextMessageReadMarksTest : public TextMessageEngineFixture
{
protected:
    void SetUp() override
    {
        TextMessageEngineFixture::SetUp();
        addMember(m_bob, m_otherRoom);
    }

    // The message carries its author's own read mark at 100 and a modification time of 200, and
    // the tests use both as baselines: a mark of 100 that survives was not overwritten, and a
    // modification time still at 200 was not renewed. The returned object is the one built here,
    // not one read back, so comparing it with an engine result checks storage as well.
    TextMessage create(qint64 userId, qint64 roomId, qint64 parentId = 0,
                       const TextMessageType &type = TextMessageType::Regular, qint64 meetingStart = 0)
    {
        TextMessageProperties properties;
        properties.setDateTimeDuration(DateTimeDuration(meetingStart, 60000));
        properties.setTextMessageReadTimestamps(TextMessageReadTimestamps{{userId, 100}});
        const TextMessage textMessage(messages()->nextTextMessageId(), userId, roomId, parentId, type,
                                      TextMarkupType::TextPlain, QStringLiteral("m"), properties, 100, 200);
        EXPECT_FALSE(messages()->createTextMessage(textMessage).isRefused());
        return textMessage;
    }

    // The cache is dropped before the read, so the marks come from what was stored. Without that,
    // a mark changed only in memory would pass as saved.
    TextMessageReadTimestamps readMarks(qint64 textMessageId)
    {
        m_engine->clearStorageCache();
        return messages()->textMessageByTextMessageId(textMessageId).properties().textMessageReadTimestamps();
    }

    QList<LocalDataItem> readTimeItems() const
    {
        return m_engine->localDataItemEngine()->localDataItemsByDataType(
            LocalDataItemDataType::TextMessagesReadTimestamps, -1);
    }
};

} // namespace

// One call carries four requested times, so the limits are checked side by side in a single update
// event. A past time of 5000 is stored as it is, one an hour ahead becomes the current time, and 0
// and -7 both end as 0.
TEST_F(TextMessageReadMarksTest, SetReadTimesAreHeldBetweenZeroAndNowAndStampTheMessage)
{
    // Taken before the call, and paired with a second reading after it. The engine reads the clock
    // itself, so the time stored for the future case can only be checked as lying between the two.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    struct Case {
        const char *name;
        qint64 requested;
        bool isNow;
        qint64 stored;
    };
    const Case cases[] = {
        {"past", 5000, false, 5000},
        {"future", before + 3600000, true, 0},
        {"zero", 0, false, 0},
        {"negative", -7, false, 0},
    };
    // The map is ordered by message id, and the messages are created in the order of the cases.
    // That is why the event's lists can be compared with the created list by position.
    QMap<qint64, qint64> readTimes;
    QList<TextMessage> created;
    for (const Case &c : cases) {
        created.append(create(m_bob, m_room));
        readTimes.insert(created.constLast().textMessageId(), c.requested);
    }
    // Creating the messages leaves events behind as well. They are dropped here so that the count
    // below covers the one call under test.
    events().clear();

    EXPECT_FALSE(messages()->setTextMessageReadTimestamps(m_ann, readTimes).isRefused());

    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    ASSERT_EQ(events().size(), 1);
    const auto *updated = events().as<TextMessagesUpdatedEngineEvent>(0);
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->oldTextMessages().textMessages(), created);
    ASSERT_EQ(updated->textMessages().size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        const TextMessage stored = messages()->textMessageByTextMessageId(created.at(i).textMessageId());
        EXPECT_EQ(stored, updated->textMessages().at(i));
        // The default of -1 keeps a missing mark apart from a stored 0. With the usual default of
        // 0, the zero and negative cases would pass even if no mark had been written.
        const qint64 readTime = stored.properties().textMessageReadTimestamps().value(m_ann, -1);
        if (cases[i].isNow) {
            EXPECT_GE(readTime, before);
            EXPECT_LE(readTime, after);
        } else {
            EXPECT_EQ(readTime, cases[i].stored);
        }
        EXPECT_EQ(stored.properties().textMessageReadTimestamps().value(m_bob), 100); // the author's mark stays
        // The message was created with a modification time of 200, so a value from the current
        // clock shows that setting a read time renews it.
        EXPECT_GE(stored.lastModifiedUtcMillis(), before);
        EXPECT_EQ(readMarks(created.at(i).textMessageId()), stored.properties().textMessageReadTimestamps());
    }
}

// A refusal here is partial: the message ann may see gets its mark, while the foreign and the
// missing one are left out and named together in the refusal. A caller must therefore not take a
// refused result to mean that nothing was written.
TEST_F(TextMessageReadMarksTest, SetReadTimesRefuseMissingAndForeignMessagesAndKeepTheOthers)
{
    const TextMessage own = create(m_bob, m_room);
    const TextMessage foreign = create(m_bob, m_otherRoom);
    events().clear();

    LogCapture log;
    {
        const EngineResult<void> set = messages()->setTextMessageReadTimestamps(
            m_ann, {{own.textMessageId(), 5000}, {foreign.textMessageId(), 5000}, {9999, 5000}});
        ASSERT_TRUE(set.isRefused());
        EXPECT_EQ(set.refusal().reason(), EngineRefusal::Reason::NotVisible);
        // The refusal carries a single entity id although two messages were left out. It is the
        // foreign one, which also comes first in the text, ahead of 9999.
        EXPECT_EQ(set.refusal().entityId(), foreign.textMessageId());
        // Missing and foreign alike: the answer does not tell which ids exist.
        EXPECT_EQ(set.refusal().text(),
                  QStringLiteral("Read marks not set for text messages the reader may not see: readerUserId=%1, "
                                 "textMessageIds=%2, 9999")
                      .arg(m_ann)
                      .arg(foreign.textMessageId()));
        // Nothing is logged until the caller logs the refusal.
        EXPECT_EQ(log.criticalCount(), 0) << log.text().toStdString();
        set.refusal().log();
    }
    // An empty map is accepted and has no effect. The single critical line and the single event
    // expected below both stem from the earlier call, so a log line or event from this one would
    // break the counts.
    EXPECT_FALSE(messages()->setTextMessageReadTimestamps(m_ann, {}).isRefused());

    EXPECT_EQ(log.criticalCount(), 1) << log.text().toStdString();
    ASSERT_EQ(events().size(), 1);
    const auto *updated = events().as<TextMessagesUpdatedEngineEvent>(0);
    ASSERT_NE(updated, nullptr);
    ASSERT_EQ(updated->textMessages().size(), 1);
    EXPECT_EQ(updated->textMessages().at(0).textMessageId(), own.textMessageId());
    EXPECT_EQ(readMarks(own.textMessageId()).value(m_ann), 5000);
    EXPECT_EQ(readMarks(foreign.textMessageId()), (TextMessageReadTimestamps{{m_bob, 100}}));
}

TEST_F(TextMessageReadMarksTest, MarkingAsReadKeepsTheModificationTimeAndRecordsTheMarksInItemsOfAHundred)
{
    // With 250 messages the marks split into items of 100, 100 and 50. The last item must then
    // hold exactly the ids from position 200 on.
    QList<qint64> ids;
    for (int i = 0; i < 250; ++i)
        ids.append(create(m_bob, m_room).textMessageId());
    const TextMessage foreign = create(m_bob, m_otherRoom);
    events().clear();
    const qint64 before = QDateTime::currentMSecsSinceEpoch();

    LogCapture log;
    // The foreign and the missing id are added to a copy of the list, so ids still holds just the
    // messages that should be marked. Each of the two costs one critical line, and neither stops
    // the other 250 from being marked.
    messages()->markTextMessageAsRead(QList<qint64>(ids) << foreign.textMessageId() << 9999, m_ann);

    EXPECT_EQ(log.criticalCount(), 2) << log.text().toStdString();
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("TextMessage not found by textMessageId=9999.")));
    // The three items are announced before the marking itself, which is a single event for the
    // whole call however many items it filled.
    EXPECT_EQ(events().names(),
              (QStringList{QStringLiteral("LocalDataItemCreatedEngineEvent"),
                           QStringLiteral("LocalDataItemCreatedEngineEvent"),
                           QStringLiteral("LocalDataItemCreatedEngineEvent"),
                           QStringLiteral("TextMessagesMarkedAsReadEngineEvent")}));
    EXPECT_EQ(events().as<TextMessagesMarkedAsReadEngineEvent>(3)->userId(), m_ann);
    const QList<LocalDataItem> items = readTimeItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(2).dataAsTextMessagesReadTimestamps().keys(), ids.mid(200));
    // The time is taken from the first item and then expected on the last message too, whose mark
    // lies in the third item. One call thus uses one read time for all its items.
    const qint64 readTime = items.at(0).dataAsTextMessagesReadTimestamps().value(ids.first());
    EXPECT_GE(readTime, before);
    for (qint64 id : {ids.first(), ids.last()}) {
        m_engine->clearStorageCache();
        const TextMessage stored = messages()->textMessageByTextMessageId(id);
        EXPECT_EQ(stored.properties().textMessageReadTimestamps(),
                  (TextMessageReadTimestamps{{m_ann, readTime}, {m_bob, 100}}));
        // Still the value given at creation: marking as read does not count as a modification,
        // unlike setting a read time.
        EXPECT_EQ(stored.lastModifiedUtcMillis(), 200);
    }
    EXPECT_EQ(readMarks(foreign.textMessageId()), (TextMessageReadTimestamps{{m_bob, 100}}));
}

TEST_F(TextMessageReadMarksTest, MarkingOnlyForeignMessagesIsRefusedWhileAnEmptyListIsStillAnnounced)
{
    const TextMessage foreign = create(m_bob, m_otherRoom);
    events().clear();

    LogCapture log;
    // The list is not empty, but nothing in it may be marked, so the call ends with one critical
    // line and no event. The empty list below takes the other path: it is announced although there
    // is nothing to store.
    messages()->markTextMessageAsRead({foreign.textMessageId()}, m_ann);
    EXPECT_EQ(log.criticalCount(), 1);
    EXPECT_TRUE(events().isEmpty());

    messages()->markTextMessageAsRead({}, m_ann);
    EXPECT_EQ(events().names(), QStringList{QStringLiteral("TextMessagesMarkedAsReadEngineEvent")});
    EXPECT_TRUE(readTimeItems().isEmpty());
    EXPECT_EQ(readMarks(foreign.textMessageId()), (TextMessageReadTimestamps{{m_bob, 100}}));
}

TEST_F(TextMessageReadMarksTest, MarkingARoomAsReadTakesOnlyTheUnreadMessagesAndNeedsMembership)
{
    // Ann's own message is read from the start, because create() gives each author a mark. It must
    // keep its 100 below, which shows that marking the room does not renew marks that exist.
    const TextMessage read = create(m_ann, m_room);
    const TextMessage unread1 = create(m_bob, m_room);
    // A reply, so that the room's unread messages include one inside a discussion and not just
    // top-level ones.
    const TextMessage unread2 = create(m_bob, m_room, unread1.textMessageId());
    const TextMessage foreign = create(m_bob, m_otherRoom);
    events().clear();

    LogCapture log;
    messages()->markTextMessagesInRoomAsRead(m_otherRoom, m_ann);
    EXPECT_EQ(log.criticalCount(), 1);
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(readMarks(foreign.textMessageId()), (TextMessageReadTimestamps{{m_bob, 100}}));

    messages()->markTextMessagesInRoomAsRead(m_room, m_ann);
    EXPECT_EQ(events().names(),
              (QStringList{QStringLiteral("LocalDataItemCreatedEngineEvent"),
                           QStringLiteral("TextMessagesMarkedAsReadEngineEvent")}));
    const QList<LocalDataItem> items = readTimeItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0).dataAsTextMessagesReadTimestamps().keys(),
              (QList<qint64>{unread1.textMessageId(), unread2.textMessageId()}));
    EXPECT_EQ(readMarks(read.textMessageId()), (TextMessageReadTimestamps{{m_ann, 100}}));
    EXPECT_TRUE(readMarks(unread2.textMessageId()).contains(m_ann));
    EXPECT_TRUE(
        messages()->unreadTextMessagesSummaryByUserId(m_ann).unreadTextMessageIdsByRoomId().value(m_room).isEmpty());

    // Everything read: no item, still announced.
    events().clear();
    messages()->markTextMessagesInRoomAsRead(m_room, m_ann);
    EXPECT_EQ(events().names(), QStringList{QStringLiteral("TextMessagesMarkedAsReadEngineEvent")});
    // Still the one item from the first marking, so a marking that finds nothing unread adds no
    // empty item.
    EXPECT_EQ(readTimeItems().size(), 1);
}

// The ids rise in the order of creation: annTop, bobReply, bobTop, bobReply2. Neighbours follow
// that order across discussions, so the message before bobTop is bobReply, although that is a
// reply under another message. The top-level queries skip the replies and give bobTop where the
// others give bobReply2.
TEST_F(TextMessageReadMarksTest, NeighboursAndLatestMessagesAcrossDiscussions)
{
    const TextMessage annTop = create(m_ann, m_room);
    const TextMessage bobReply = create(m_bob, m_room, annTop.textMessageId());
    const TextMessage bobTop = create(m_bob, m_room);
    const TextMessage bobReply2 = create(m_bob, m_room, annTop.textMessageId());
    // The newest message of all lies in the other room. It would turn up as the latest one in
    // m_room if a query forgot to filter by room, and it brings the total count to 5.
    create(m_ann, m_otherRoom);

    EXPECT_TRUE(messages()->previousTextMessage(annTop.textMessageId()).isNull());
    EXPECT_TRUE(messages()->previousTextMessage(9999).isNull());
    EXPECT_EQ(messages()->previousTextMessage(bobTop.textMessageId()), bobReply);
    EXPECT_EQ(messages()->previousTextMessage(bobReply2.textMessageId()), bobTop);

    EXPECT_EQ(messages()->latestTextMessageByRoomId(m_room), bobReply2);
    EXPECT_TRUE(messages()->latestTextMessageByRoomId(9999).isNull());
    EXPECT_EQ(messages()->latestTopLevelTextMessageByRoomId(m_room), bobTop);
    EXPECT_EQ(messages()->latestTextMessageByUserIdAndRoomId(m_bob, m_room), bobReply2);
    EXPECT_EQ(messages()->latestTopLevelTextMessageByUserIdAndRoomId(m_bob, m_room), bobTop);
    EXPECT_TRUE(messages()->latestTopLevelTextMessageByUserIdAndRoomId(m_ann, m_otherRoom + 1).isNull());

    // The author of the top-level message who wrote nothing in its discussion gets the message itself.
    EXPECT_EQ(messages()->latestDiscussionTextMessageByUserId(m_ann, annTop.textMessageId()), annTop);
    EXPECT_EQ(messages()->latestDiscussionTextMessageByUserId(m_bob, annTop.textMessageId()), bobReply2);
    EXPECT_TRUE(messages()->latestDiscussionTextMessageByUserId(m_ann, bobTop.textMessageId()).isNull());

    EXPECT_EQ(messages()->discussionTextMessageIdsByTopLevelTextMessageId(annTop.textMessageId()),
              (FlatSet<qint64>{bobReply.textMessageId(), bobReply2.textMessageId()}));
    // Ann started the discussion but wrote no reply in it, so she is not among its users. Only
    // authors of replies count here.
    EXPECT_EQ(messages()->discussionUserIdsByTopLevelTextMessageId(annTop.textMessageId()), FlatSet<qint64>{m_bob});
    EXPECT_TRUE(messages()->discussionUserIdsByTopLevelTextMessageId(bobTop.textMessageId()).isEmpty());
    EXPECT_EQ(messages()->userIdsWithTextMessagesInRoom(m_room), (QList<qint64>{m_ann, m_bob}));
    EXPECT_EQ(messages()->textMessageCount(), 5);
}

TEST_F(TextMessageReadMarksTest, DiscussionIdsOfAMissingOrDiscussionMessageAreEmptyAndLogged)
{
    const TextMessage top = create(m_ann, m_room);
    const TextMessage reply = create(m_bob, m_room, top.textMessageId());
    struct Case {
        qint64 id;
        QString critical;
    };
    const Case cases[] = {
        {reply.textMessageId(),
         QStringLiteral("Top level TextMessage expected by textMessageId=%1.").arg(reply.textMessageId())},
        {9999, QStringLiteral("TextMessage not found by textMessageId=9999.")},
    };
    // Each pass opens its own capture, so the counts start at zero. Both queries log the same line
    // for the same id, which makes two.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        LogCapture log;
        EXPECT_TRUE(messages()->discussionTextMessageIdsByTopLevelTextMessageId(c.id).isEmpty());
        EXPECT_TRUE(messages()->discussionUserIdsByTopLevelTextMessageId(c.id).isEmpty());
        EXPECT_EQ(log.criticalCount(), 2) << log.text().toStdString();
        EXPECT_EQ(log.count(QtCriticalMsg, c.critical), 2) << log.text().toStdString();
    }
}

TEST_F(TextMessageReadMarksTest, MessagesForAUserAndMeetingsByStartTime)
{
    const TextMessage own = create(m_bob, m_room);
    const TextMessage foreign = create(m_bob, m_otherRoom);
    // The meetings are created with start times 9000, 3000 and 5000, so the order of creation
    // differs from the order of start. A result sorted by id would fail the expected 3000, 5000,
    // 9000.
    const TextMessage lateMeeting = create(m_bob, m_room, 0, TextMessageType::Meeting, 9000);
    const TextMessage earlyMeeting = create(m_bob, m_otherRoom, 0, TextMessageType::Meeting, 3000);
    const TextMessage middleMeeting = create(m_bob, m_room, 0, TextMessageType::Meeting, 5000);

    // Of the three requested ids only ann's visible one comes back. The foreign and the missing id
    // are left out without failing the request.
    const TextMessageSet forAnn =
        messages()->textMessagesByTextMessageIdsForUser({foreign.textMessageId(), 9999, own.textMessageId()}, m_ann);
    EXPECT_EQ(forAnn.textMessages(), QList<TextMessage>{own});
    EXPECT_TRUE(messages()->textMessagesByTextMessageIdsForUser({}, m_ann).isEmpty());

    EXPECT_EQ(
        messages()->meetingsByUserId(m_bob),
        (QList<qint64>{earlyMeeting.textMessageId(), middleMeeting.textMessageId(), lateMeeting.textMessageId()}));
    EXPECT_EQ(messages()->meetingsByUserId(m_ann),
              (QList<qint64>{middleMeeting.textMessageId(), lateMeeting.textMessageId()}));
    const qint64 loner = insertUser(QStringLiteral("loner")).userId();
    EXPECT_TRUE(messages()->meetingsByUserId(loner).isEmpty());
}

TEST_F(TextMessageReadMarksTest, PagesAndChecksumsFollowTheStorage)
{
    const TextMessage top = create(m_ann, m_room);
    const TextMessage reply1 = create(m_bob, m_room, top.textMessageId());
    const TextMessage reply2 = create(m_bob, m_room, top.textMessageId());
    const TextMessage last = create(m_bob, m_room);

    // With 0 as the lower bound and a limit of 2, the result is the two newest messages of the
    // room in ascending order, not the two oldest.
    EXPECT_EQ(messages()->textMessagesByRoomIdAfterTextMessageId(m_room, 0, 2).textMessages(),
              (QList<TextMessage>{reply2, last}));
    // The message named as the bound is not part of the page, and neither is the top-level
    // message. Of the discussion's two replies only the other one remains, though the limit is 5.
    EXPECT_EQ(
        messages()->discussionTextMessagesBefore(m_room, top.textMessageId(), reply2.textMessageId(), 5).textMessages(),
        QList<TextMessage>{reply1});
    EXPECT_EQ(
        messages()->discussionTextMessagesAfter(m_room, top.textMessageId(), reply1.textMessageId(), 5).textMessages(),
        QList<TextMessage>{reply2});
    // Both ends of the range belong to it, since the two replies are its bounds and both are
    // returned.
    EXPECT_EQ(messages()->textMessageIdToLastModifiedByRoomIdAndRange(
                  m_room, EntityIdRange(reply1.textMessageId(), reply2.textMessageId())),
              (EntityIdToLastModifiedMap{{reply1.textMessageId(), 200}, {reply2.textMessageId(), 200}}));
    EXPECT_TRUE(messages()->textMessagesByRoomIdsAndTextMessageType({}, TextMessageType::Meeting).isEmpty());
    EXPECT_EQ(messages()->unreadTextMessagesSummaryByUserId(m_ann).unreadTextMessageIdsByRoomId().value(m_room),
              (FlatSet<qint64>{reply1.textMessageId(), reply2.textMessageId(), last.textMessageId()}));

    // A set read time stamps the message, so the room's page checksum moves; a bulk marking does not.
    const QByteArray checksum = messages()->textMessagePagesChecksumByRoomId(m_room, 2);
    EXPECT_EQ(checksum.size(), 20);
    messages()->markTextMessageAsRead({last.textMessageId()}, m_ann);
    EXPECT_EQ(messages()->textMessagePagesChecksumByRoomId(m_room, 2), checksum);
    EXPECT_FALSE(messages()->setTextMessageReadTimestamps(m_ann, {{last.textMessageId(), 1}}).isRefused());
    EXPECT_NE(messages()->textMessagePagesChecksumByRoomId(m_room, 2), checksum);
}
