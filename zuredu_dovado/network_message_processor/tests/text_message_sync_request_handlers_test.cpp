/*
 * Checks the requests with which a client brings its copy of the messages up to date: checksums
 * per room, pages of ids, id maps, and messages with their attachments. The tests write messages
 * straight to storage and compare the ids answered, including their order, with those inserted.
 * Rooms of which the requester is no member must add nothing to an answer. The later tests turn to
 * the limits of an answer, by number of messages, by size of the frame and by attachments read,
 * and to how the next request continues without a gap.
 */
#include "text_message_handler_fixture.h"

#include "attachment_engine.h"
#include "create_attachment_request.h"
#include "data_frame.h"
#include "entity_id_to_last_modified_map.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"
#include "log_capture.h"
#include "text_message/sync/text_message_page_budget.h"
#include "text_message/text_message_handler_util.h"
#include "text_message_bundle_request.h"
#include "text_message_bundle_response.h"
#include "text_message_id_to_last_modified_request.h"
#include "text_message_id_to_last_modified_response.h"
#include "text_message_pages_request.h"
#include "text_message_pages_response.h"
#include "text_message_summary_checksums_request.h"
#include "text_message_summary_checksums_response.h"
#include "text_messages_in_room_request.h"
#include "text_messages_in_room_response.h"
#include "text_messages_request.h"
#include "text_messages_response.h"

#include <QCryptographicHash>

#include <optional>

using namespace client_server_protocol;
using network_message_processor_impl::TextMessageHandlerUtil;
using network_message_processor_impl::TextMessagePageBudget;

namespace {

// Many tests need hundreds of messages, which are inserted directly instead of being sent one by
// one through the create handler.
class TextMessageSyncRequestHandlersTest : public TextMessageHandlerFixture
{
protected:
    // Messages written behind the engine, each created a millisecond after the one before; their ids.
    QList<qint64> insertMessages(qint64 userId, qint64 roomId, int count, qint64 parentId = 0)
    {
        // The ids are kept in the order of insertion, and the tests rely on that being ascending
        // order when they cut expected pages out of the list with mid.
        QList<qint64> ids;
        for (int i = 0; i < count; ++i)
            ids.append(insertTextMessage(userId, roomId, parentId, 1000 + i).textMessageId());
        return ids;
    }

    // Keeps the order of the set, so a comparison with a list checks the order of the answer as
    // well as its content.
    static QList<qint64> idsOf(const TextMessageSet &textMessages)
    {
        QList<qint64> ids;
        for (const TextMessage &textMessage : textMessages)
            ids.append(textMessage.textMessageId());
        return ids;
    }
};

// A client first compares one checksum per room and asks for pages only where it differs. That
// works only if both answers derive the same checksum from the same messages and page size, here
// 2.
TEST_F(TextMessageSyncRequestHandlersTest, TheRoomChecksumsAndPagesAgreeAndGoOnlyToMembers)
{
    const qint64 emptyRoom = insertRoom(QStringLiteral("empty")).roomId();
    addMember(m_ann, emptyRoom);
    const QList<qint64> ids = insertMessages(m_bob, m_room, 5);
    insertMessages(m_carl, m_otherRoom, 2);
    const EntityIdToLastModifiedMap map = messages()->textMessageIdToLastModifiedByRoomId(m_room);

    const auto checksums =
        handle<TextMessageSummaryChecksumsResponse>(m_ann, TextMessageSummaryChecksumsRequest(1, 2));
    ASSERT_NE(checksums, nullptr);
    // Ann's two rooms are listed, the empty one included. Carl's room has messages but is left
    // out, because she is not a member.
    EXPECT_EQ(checksums->roomIdToChecksumMap().keys(), (QList<qint64>{m_room, emptyRoom}));
    EXPECT_EQ(checksums->roomIdToChecksumMap().value(emptyRoom),
              QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha1));

    const auto pages = handle<TextMessagePagesResponse>(m_ann, TextMessagePagesRequest(2, m_room, 2));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->requestId(), 2u);
    EXPECT_EQ(pages->roomId(), m_room);
    EXPECT_EQ(pages->textMessagePages(), map.toEntityPageList(2));
    // Five messages at two per page give pages of 2, 2 and 1.
    ASSERT_EQ(pages->textMessagePages().size(), 3);
    EXPECT_EQ(pages->textMessagePages().checksum(), checksums->roomIdToChecksumMap().value(m_room));

    // A page size below one gives a page per message; an empty room none; a stranger gets nothing.
    EXPECT_EQ(handle<TextMessagePagesResponse>(m_ann, TextMessagePagesRequest(3, m_room, 0))->textMessagePages().size(),
              ids.size());
    EXPECT_TRUE(handle<TextMessagePagesResponse>(m_ann, TextMessagePagesRequest(4, emptyRoom, 2))
                    ->textMessagePages()
                    .isEmpty());
    LogCapture log(QtWarningMsg);
    // Carl gets an answer without pages and without messages of the room, while the reason goes to
    // the log.
    const auto stranger = handle<TextMessagePagesResponse>(m_carl, TextMessagePagesRequest(5, m_room, 2));
    ASSERT_NE(stranger, nullptr);
    EXPECT_TRUE(stranger->textMessagePages().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("UserToRoomRelation not found by userId=%1").arg(m_carl)));
}

// Both ends of a range belong to it: from ids[1] to ids[2] gives two entries. A range whose ends
// are swapped and a default one give none.
TEST_F(TextMessageSyncRequestHandlersTest, TheIdMapOfARangeGoesOnlyToMembers)
{
    const QList<qint64> ids = insertMessages(m_ann, m_room, 4);
    const auto entries = [&](qint64 userId, const EntityIdRange &range) {
        const auto response =
            handle<TextMessageIdToLastModifiedResponse>(userId, TextMessageIdToLastModifiedRequest(6, m_room, range));
        // The range is echoed in each answer, also when no entries are given, so the client can
        // match the map to what it asked for.
        EXPECT_EQ(response->requestedTextMessageIdRange(), range);
        return response->textMessageIdToLastModifiedMap().keys();
    };
    EXPECT_EQ(entries(m_bob, EntityIdRange(ids[1], ids[2])), (QList<qint64>{ids[1], ids[2]}));
    EXPECT_TRUE(entries(m_bob, EntityIdRange(ids[2], ids[1])).isEmpty());
    EXPECT_TRUE(entries(m_bob, EntityIdRange()).isEmpty());
    LogCapture log(QtWarningMsg);
    EXPECT_TRUE(entries(m_carl, EntityIdRange(ids[0], ids[3])).isEmpty());
}

TEST_F(TextMessageSyncRequestHandlersTest, MessagesByIdAreThoseOfTheRequestersRooms)
{
    const QList<qint64> own = insertMessages(m_ann, m_room, 2);
    const QList<qint64> foreign = insertMessages(m_carl, m_otherRoom, 1);
    // Carl's message and the id 9999 are left out in the same way, so the answer does not tell a
    // message of another room from one that does not exist.
    const auto response = handle<TextMessagesResponse>(
        m_ann, TextMessagesRequest(7, FlatSet<qint64>{own[0], own[1], foreign[0], 9999}));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(idsOf(response->textMessages()), own);

    // More ids than a request may name: the smallest of them are answered.
    QList<qint64> many;
    // Twice the 10000 ids that are looked up. The messages of this test have small ids and fall
    // within the first half, so Ann's two are still found.
    for (qint64 id = 1; id <= 20000; ++id)
        many.append(id);
    LogCapture log(QtWarningMsg);
    EXPECT_EQ(idsOf(handle<TextMessagesResponse>(m_ann, TextMessagesRequest(8, FlatSet<qint64>(many)))->textMessages()),
              own);
    EXPECT_TRUE(log.contains(QStringLiteral("answered for the first 10000")));
}

// The number of messages is capped at 1000 even though the requests ask for 5000. Discussion
// messages count like top level ones and are ordered among them by id.
TEST_F(TextMessageSyncRequestHandlersTest, TheLatestMessagesComeWithTheirDiscussionsAndAttachmentsAtMostAThousand)
{
    const QList<qint64> topLevel = insertMessages(m_ann, m_room, 1005);
    const QList<qint64> discussion = insertMessages(m_bob, m_room, 2, topLevel[0]);
    const Attachment attachment = insertAttachmentOf(stored(discussion[1]));

    const auto response = handle<LatestTextMessagesInRoomResponse>(
        m_ann, LatestTextMessagesInRoomRequest(9, m_room, topLevel[1003], 5000));
    ASSERT_NE(response, nullptr);
    // The id in the request is itself left out: after topLevel[1003] come the last top level
    // message and the two of the discussion, although their parent is the very first message.
    EXPECT_EQ(idsOf(response->textMessages()), (QList<qint64>{topLevel[1004], discussion[0], discussion[1]}));
    ASSERT_EQ(response->attachments().size(), 1);
    EXPECT_EQ(response->attachments().at(0).attachmentId(), attachment.attachmentId());

    const auto all =
        handle<LatestTextMessagesInRoomResponse>(m_ann, LatestTextMessagesInRoomRequest(10, m_room, 0, 5000));
    // There are 1005 + 2 = 1007 messages, so some have to be left out. That the last one is
    // discussion[1] shows that the newest end is kept.
    ASSERT_EQ(all->textMessages().size(), 1000);
    EXPECT_EQ(all->textMessages().textMessages().last().textMessageId(), discussion[1]);
}

// A parent id of 0 asks for the top level, another id for the discussion below that message. The
// boundary is left out of the page, and the order is ascending in both directions.
TEST_F(TextMessageSyncRequestHandlersTest, APageOfOneLevelComesInAscendingOrderWithTheDiscussionSizes)
{
    const QList<qint64> topLevel = insertMessages(m_ann, m_room, 5);
    const QList<qint64> discussion = insertMessages(m_bob, m_room, 3, topLevel[1]);
    const auto page = [&](qint64 parentId, qint64 boundary, qint32 limit, TextMessagesInRoomRequest::Direction direction) {
        return handle<TextMessagesInRoomResponse>(
            m_ann, TextMessagesInRoomRequest(11, m_room, parentId, boundary, limit, direction));
    };

    const auto oldest = page(0, 0, 2, TextMessagesInRoomRequest::Next);
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(idsOf(oldest->textMessages()), (QList<qint64>{topLevel[0], topLevel[1]}));
    // A message without a discussion is listed with 0 rather than left out. The discussion of
    // topLevel[1] has three messages.
    EXPECT_EQ(oldest->commentCountByMessageId(), (QMap<qint64, qint32>{{topLevel[0], 0}, {topLevel[1], 3}}));
    EXPECT_EQ(oldest->parentMessageId(), 0);

    // A boundary above all ids, read backwards, gives the newest page. The limit takes the two
    // nearest to the boundary, which are then put in ascending order.
    const auto newest = page(0, 1000000, 2, TextMessagesInRoomRequest::Previous);
    EXPECT_EQ(idsOf(newest->textMessages()), (QList<qint64>{topLevel[3], topLevel[4]}));
    EXPECT_EQ(newest->commentCountByMessageId().keys(), (QList<qint64>{topLevel[3], topLevel[4]}));

    const auto thread = page(topLevel[1], discussion[2], 10, TextMessagesInRoomRequest::Previous);
    EXPECT_EQ(idsOf(thread->textMessages()), (QList<qint64>{discussion[0], discussion[1]}));
    EXPECT_EQ(thread->parentMessageId(), topLevel[1]);
}

TEST_F(TextMessageSyncRequestHandlersTest, ABundleFillsUpToAThousandMessagesRoomByRoom)
{
    const qint64 third = insertRoom(QStringLiteral("three")).roomId();
    addMember(m_ann, third);
    const QList<qint64> first = insertMessages(m_bob, m_room, 600);
    const QList<qint64> second = insertMessages(m_ann, third, 700);
    insertMessages(m_carl, m_otherRoom, 3);
    const Attachment attachment = insertAttachmentOf(stored(second[0]));

    LogCapture log(QtWarningMsg);
    // Three rooms with the smallest id wanted from each. The room that is not Ann's is skipped
    // with a warning and does not spoil the answer for the others.
    const auto response = handle<TextMessageBundleResponse>(
        m_ann, TextMessageBundleRequest(12, {{m_room, first[0]}, {m_otherRoom, 0}, {third, 0}}));
    ASSERT_NE(response, nullptr);
    const QList<qint64> ids = idsOf(response->textMessages());
    ASSERT_EQ(ids.size(), 1000);
    // The first room's 600 messages leave 1000 - 600 = 400 places for the third room, which has
    // 700. The client gets the other 300 by asking again from a higher id.
    EXPECT_EQ(ids.mid(0, 600), first);
    EXPECT_EQ(ids.mid(600), second.mid(0, 400));
    ASSERT_EQ(response->attachments().size(), 1);
    EXPECT_EQ(response->attachments().at(0).attachmentId(), attachment.attachmentId());
    EXPECT_TRUE(log.contains(
        QStringLiteral("Attempt to retrieve TextMessage-s from not own room: %1").arg(m_otherRoom)));

    // The smallest wanted id is included.
    const auto tail = handle<TextMessageBundleResponse>(m_ann, TextMessageBundleRequest(13, {{m_room, first[598]}}));
    EXPECT_EQ(idsOf(tail->textMessages()), (QList<qint64>{first[598], first[599]}));
}

// However many messages a client asks for, a page stops before the frame limit: the latest keep the newest, a page
// of one level those nearest to its boundary, a bundle the lowest ids. The next request goes on from where the
// page stopped, and every answer fits a frame in either form.
TEST_F(TextMessageSyncRequestHandlersTest, APageStopsBeforeTheFrameLimitAndTheClientPagesOn)
{
    // Seven messages of the longest text fit a frame, eight do not.
    const QString longest(TextMessageHandlerUtil::MaxTextUtf8Bytes, QChar('x'));
    QList<qint64> ids;
    for (int i = 0; i < 12; ++i)
        ids.append(insertTextMessage(m_ann, m_room, 0, 1000 + i, longest).textMessageId());
    const Attachment attachment = insertAttachmentOf(stored(ids[11]));
    // An empty byte array is taken as the sign that the response does not fit a frame. Both values
    // of the flag are tried, since the two forms may differ in size.
    const auto fitsAFrame = [](const NetworkMessage &response) {
        return !DataFrame(response.toByteArray(false)).toByteArray().isEmpty()
            && !DataFrame(response.toByteArray(true)).toByteArray().isEmpty();
    };

    const auto latest =
        handle<LatestTextMessagesInRoomResponse>(m_ann, LatestTextMessagesInRoomRequest(1, m_room, 0, 100));
    ASSERT_NE(latest, nullptr);
    // Twelve messages less the five oldest leave the seven newest. The attachment belongs to the
    // last one and must come along.
    EXPECT_EQ(idsOf(latest->textMessages()), ids.mid(5));
    ASSERT_EQ(latest->attachments().size(), 1);
    EXPECT_EQ(latest->attachments().at(0).attachmentId(), attachment.attachmentId());
    EXPECT_TRUE(fitsAFrame(*latest));

    const auto page = [&](qint64 boundary, TextMessagesInRoomRequest::Direction direction) {
        const auto response = handle<TextMessagesInRoomResponse>(
            m_ann, TextMessagesInRoomRequest(2, m_room, 0, boundary, 100, direction));
        EXPECT_TRUE(fitsAFrame(*response));
        // The counts must be cut together with the messages: no entry may be left for a message
        // that did not fit.
        EXPECT_EQ(response->commentCountByMessageId().keys(), idsOf(response->textMessages()));
        return idsOf(response->textMessages());
    };
    // Forwards the pages are ids 0 to 6 and then 7 to 11. Backwards they are 5 to 11 and then 0 to
    // 4. Either way the twelve are covered without a gap or a repeat.
    EXPECT_EQ(page(0, TextMessagesInRoomRequest::Next), ids.mid(0, 7));
    EXPECT_EQ(page(ids[6], TextMessagesInRoomRequest::Next), ids.mid(7));
    EXPECT_EQ(page(ids[11] + 1, TextMessagesInRoomRequest::Previous), ids.mid(5));
    EXPECT_EQ(page(ids[5], TextMessagesInRoomRequest::Previous), ids.mid(0, 5));

    const auto bundle = handle<TextMessageBundleResponse>(m_ann, TextMessageBundleRequest(3, {{m_room, 0}}));
    EXPECT_EQ(idsOf(bundle->textMessages()), ids.mid(0, 7));
    EXPECT_TRUE(fitsAFrame(*bundle));
    // A bundle includes the id it starts from, so the client goes on with ids[7]. A page of one
    // level leaves its boundary out and goes on from ids[6].
    const auto rest = handle<TextMessageBundleResponse>(m_ann, TextMessageBundleRequest(4, {{m_room, ids[7]}}));
    EXPECT_EQ(idsOf(rest->textMessages()), ids.mid(7));

    // A message is never left out for its size alone: a page holds at least one, whatever its bound.
    TextMessagePageBudget tiny(engine()->attachmentEngine(), 0, 10);
    // The first message is taken although the bound is only 10, or a client would ask for the same
    // page for ever. The second is refused and must not appear in the set.
    EXPECT_TRUE(tiny.add(stored(ids[0])));
    EXPECT_FALSE(tiny.add(stored(ids[1])));
    EXPECT_EQ(idsOf(tiny.textMessageSet()), ids.mid(0, 1));
}

TEST_F(TextMessageSyncRequestHandlersTest, APageReadsTheAttachmentsOfNoMessageBeyondItsReach)
{
    // Seven messages of the longest text fit a page. Each of twelve carries attachments: those of the messages after
    // the eighth, which surely does not fit behind the seven, are never read.
    const QString longest(TextMessageHandlerUtil::MaxTextUtf8Bytes, QChar('x'));
    QList<TextMessage> messages;
    for (int i = 0; i < 12; ++i) {
        messages.append(insertTextMessage(m_ann, m_room, 0, 1000 + i, longest));
        for (int j = 0; j < 3; ++j)
            insertAttachmentOf(messages.last());
    }
    finishTurn();
    const TextMessageSet all(messages);

    // From the lowest id the page holds the first seven messages, from the highest the last seven.
    // The limit on reading has to hold for both.
    for (const auto from : {TextMessagePageBudget::From::LowestId, TextMessagePageBudget::From::HighestId}) {
        const TextMessagePageBudget::Candidates candidates =
            TextMessagePageBudget::gather(engine()->attachmentEngine(), all, from);
        qsizetype read = 0;
        for (const QList<Attachment> &attachments : candidates.attachments)
            read += attachments.size();
        // Seven messages that fit and one that does not: the eighth has to be read to know that
        // the page is full. So 8 * 3 = 24 attachments are read and not 12 * 3 = 36.
        EXPECT_EQ(candidates.inOrder.size(), 8);
        EXPECT_EQ(read, 8 * 3);

        // The page cut from them is the one all twelve give.
        std::optional<TextMessagePageBudget::Page> page;
        // The result arrives through the callback, so the test waits for it. The optional starts
        // out empty in each round, so a page of the round before cannot be mistaken for the new
        // one.
        TextMessagePageBudget::cutOnPool(
            server(), candidates, [&](const TextMessagePageBudget::Page &cut) { page = cut; }, [] {});
        ASSERT_TRUE(waitFor([&] { return page.has_value(); }));
        TextMessagePageBudget whole(engine()->attachmentEngine());
        whole.addAll(all, from);
        EXPECT_EQ(idsOf(page->textMessages), idsOf(whole.textMessageSet()));
        // The eighth message was read but does not belong to the page, so its three attachments
        // must be gone as well.
        EXPECT_EQ(page->attachments.size(), 7 * 3);
    }
}

TEST_F(TextMessageSyncRequestHandlersTest, APageReadsABoundedNumberOfAttachmentsHoweverSmallTheyAre)
{
    // Thirty messages at their limit of attachments with short names take far less than a page's bytes: the bytes
    // alone would have every one of them read, on the main thread, for each page asked for.
    constexpr int perMessage = CreateAttachmentRequest::MaxAttachmentsPerTextMessage;
    QList<TextMessage> messages;
    for (int i = 0; i < 30; ++i) {
        messages.append(insertTextMessage(m_ann, m_room, 0, 1000 + i, QStringLiteral("m")));
        for (int j = 0; j < perMessage; ++j)
            insertAttachmentOf(messages.last());
    }
    finishTurn();
    const TextMessageSet all(messages);
    const TextMessagePageBudget::Candidates candidates =
        TextMessagePageBudget::gather(engine()->attachmentEngine(), all, TextMessagePageBudget::From::HighestId);
    qsizetype read = 0;
    for (const QList<Attachment> &attachments : candidates.attachments)
        read += attachments.size();
    // Attachments are read for whole messages. Reading ends with the message that reaches the
    // limit, so the limit may be passed, but by less than one message's worth.
    EXPECT_GE(read, TextMessagePageBudget::MaxAttachmentsRead);
    EXPECT_LT(read, TextMessagePageBudget::MaxAttachmentsRead + perMessage);

    // The page is the newest messages, each with all its attachments; the client asks on from where it ends.
    const auto page = handle<LatestTextMessagesInRoomResponse>(
        m_ann, LatestTextMessagesInRoomRequest(1, m_room, 0, 1000));
    ASSERT_TRUE(page);
    const qsizetype held = page->textMessages().textMessages().size();
    EXPECT_EQ(held, candidates.inOrder.size());
    EXPECT_EQ(page->attachments().attachments().size(), held * perMessage);
    // With held messages on the page, the oldest of them stands at index 30 - held, which shows
    // that the page is the newest stretch without a gap.
    EXPECT_EQ(page->textMessages().textMessages().first().textMessageId(), messages.at(30 - held).textMessageId());

    // A bundle reads no more of them: it ends after the message with which the count is reached, and the client
    // asks on from there.
    const qsizetype messagesRead = TextMessagePageBudget::MaxAttachmentsRead / perMessage;
    const auto bundle = handle<TextMessageBundleResponse>(m_ann, TextMessageBundleRequest(2, {{m_room, 0}}));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->textMessages().textMessages().size(), messagesRead);
    EXPECT_EQ(bundle->attachments().attachments().size(), messagesRead * perMessage);
    const auto rest = handle<TextMessageBundleResponse>(
        m_ann, TextMessageBundleRequest(3, {{m_room, messages.at(messagesRead).textMessageId()}}));
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->textMessages().textMessages().first().textMessageId(),
              messages.at(messagesRead).textMessageId());
}

} // namespace

