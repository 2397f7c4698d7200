// The read mark, room paging, nudge and typing messages.
#include "attachment_serializer.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "nudge_event.h"
#include "send_nudge_request.h"
#include "set_text_messages_read_timestamps_request.h"
#include "text_message_serializer.h"
#include "text_messages_in_room_request.h"
#include "text_messages_in_room_response.h"
#include "typing_state_broadcast.h"

#include <gtest/gtest.h>

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;
using Direction = TextMessagesInRoomRequest::Direction;

namespace {


TextMessage pagedTextMessage(qint64 textMessageId, qint64 parentTextMessageId = 0)
{
    TextMessageProperties properties;
    properties.setPriority(TextMessagePriority(TextMessagePriority::High));
    properties.setIssueAssignees(FlatSet<qint64>(QList<qint64>{4, 2}));
    properties.userReactions().setUserReaction(4, QStringLiteral("+1"));
    return TextMessage(textMessageId, 5, 7, parentTextMessageId, TextMessageType(TextMessageType::Issue),
                       TextMarkupType(TextMarkupType::TextMarkdown), QStringLiteral("Lunch at noon? \u00e9\U0001F600"),
                       properties, 1700000000000, 1700000000999);
}

Attachment pagedAttachment(qint64 attachmentId, qint64 textMessageId)
{
    return Attachment(attachmentId, textMessageId, 7,
                      AttachmentState(AttachmentState::ReadyForDownloadFromServerToClient), QStringLiteral("plan.pdf"),
                      123456, QByteArray(20, '\x5a'), AttachmentProperties(true), 1700000000000, 1700000000999);
}

QByteArray pageBytes(const QList<TextMessage> &textMessages)
{
    return TextMessageSerializer::toByteArray(TextMessageSet(textMessages), kMaxInt, nullptr);
}

QByteArray attachmentBytes(const QList<Attachment> &attachments)
{
    return AttachmentSerializer::toByteArray(AttachmentSet(attachments));
}

template <typename... Values>
QByteArray nested(const Values &...values)
{
    return makeArgs(values...).toByteArray();
}


TEST(TextMessagePagingMessagesTest, RoundTrip)
{
    const TextMessageSet page(QList<TextMessage>{pagedTextMessage(kMaxId), pagedTextMessage(3), pagedTextMessage(9)});
    const AttachmentSet attachments(QList<Attachment>{pagedAttachment(11, 9), pagedAttachment(10, 3)});
    expectRoundTrips(
        SetTextMessagesReadTimestampsRequest(kMaxRequestId, {}, {}),
        SetTextMessagesReadTimestampsRequest(1, {9, 3, 9, kMinId}, {}),
        SetTextMessagesReadTimestampsRequest(2, {5, kMaxId}, {1700000000000, -1}),
        SetTextMessagesReadTimestampsResponse(3, ResponseError()),
        SetTextMessagesReadTimestampsResponse(kMaxRequestId, ResponseError(QStringLiteral("Permission denied."))),
        TextMessagesInRoomRequest(kMaxRequestId, 7, 0, 100, 50, Direction::Next),
        TextMessagesInRoomRequest(0, kMinId, kMaxId, -1, kMinInt, Direction::Previous),
        TextMessagesInRoomRequest(4, 7, 12, kMaxId, kMaxInt, Direction::Next),
        TextMessagesInRoomResponse(5, 7, 0, {}, {}, {}),
        TextMessagesInRoomResponse(kMaxRequestId, kMinId, kMaxId, page, attachments,
                                   {{3, 0}, {9, kMaxInt}, {kMaxId, -1}}),
        TextMessagesInRoomResponse(6, 7, 3, TextMessageSet(QList<TextMessage>{pagedTextMessage(20, 3)}), {}, {{20, 2}}),
        SendNudgeRequest(kMaxRequestId, 7, FlatSet<qint64>(QList<qint64>{kMaxId, 4, kMinId})),
        SendNudgeRequest(0, kMinId, {}), SendNudgeResponse(7, ResponseError()),
        SendNudgeResponse(kMaxRequestId, ResponseError(QStringLiteral("Room not found"))), NudgeEvent(7, 4),
        NudgeEvent(kMinId, kMaxId), TypingStateBroadcast(4, 7, true, -1, -1),
        TypingStateBroadcast(kMinId, kMaxId, false, 12, kMinId), TypingStateBroadcast(0, 0, false, 0, 0));
}

TEST(TextMessagePagingMessagesTest, MalformedListsAreRefused)
{
    const QByteArray page = pageBytes({pagedTextMessage(3)});

    expectRefused<SetTextMessagesReadTimestampsRequest>(ArgList());
    expectRefused<SetTextMessagesReadTimestampsRequest>(makeArgs(I32{1}));
    expectRefused<SetTextMessagesReadTimestampsRequest>(makeArgs(I32{1}, QList<qint16>{3}));
    // Read times of another type; read times that cannot be paired with the ids.
    expectRefused<SetTextMessagesReadTimestampsRequest>(makeArgs(I32{1}, QList<qint64>{3}, I32{5}));
    expectRefused<SetTextMessagesReadTimestampsRequest>(makeArgs(I32{1}, QList<qint64>{3, 4, 5}, QList<qint64>{1, 2}),
                                                        QStringLiteral("Wrong readTimestamps size"));
    expectRefused<SetTextMessagesReadTimestampsRequest>(makeArgs(I32{1}, QList<qint64>{}, QList<qint64>{1}),
                                                        QStringLiteral("Wrong readTimestamps size"));
    expectRefused<SetTextMessagesReadTimestampsResponse>(makeArgs(I32{1}));

    // Clients' form (five elements) and the form with the parent (six) each checked element by element.
    expectRefused<TextMessagesInRoomRequest>(ArgList());
    expectRefused<TextMessagesInRoomRequest>(makeArgs(I32{1}, I64{7}, I64{100}, I32{50}));
    expectRefused<TextMessagesInRoomRequest>(makeArgs(I32{1}, I64{7}, I64{100}, I64{50}, true));
    expectRefused<TextMessagesInRoomRequest>(makeArgs(I32{1}, I64{7}, I64{100}, I32{50}, I8{1}));
    expectRefused<TextMessagesInRoomRequest>(makeArgs(I32{1}, I64{7}, I64{0}, I64{100}, I32{50}, I32{1}));
    expectRefused<TextMessagesInRoomRequest>(makeArgs(I32{1}, I64{7}, I64{100}, I32{50}, true, I64{0}));

    // Comment counts: fewer pairs than counted, a negative count, no count at all, a pair of other types, bytes
    // that are no list.
    const QByteArray counts = nested(I32{1}, I64{3}, I32{2});
    for (const QByteArray &badCounts :
         {nested(I32{2}, I64{3}, I32{2}), nested(I32{-1}), QByteArray(), nested(I32{1}, I32{3}, I32{2}),
          nested(I32{1}, I64{3}, I64{2}), QByteArray("\x06\x01", 2)})
        expectRefused<TextMessagesInRoomResponse>(makeArgs(I32{1}, I64{7}, I64{0}, page, QByteArray(), badCounts));
    expectRefused<TextMessagesInRoomResponse>(makeArgs(I32{1}, I64{7}, I64{0}, page, QByteArray()));
    expectRefused<TextMessagesInRoomResponse>(makeArgs(I32{1}, I64{7}, I32{0}, page, QByteArray(), counts));
    // Message or attachment lists that do not decode: the serializer's line, then the failure record.
    expectRefusedBySerializer<TextMessagesInRoomResponse>(
        makeArgs(I32{1}, I64{7}, I64{0}, page.left(page.size() - 3), QByteArray(), counts));
    expectRefusedBySerializer<TextMessagesInRoomResponse>(
        makeArgs(I32{1}, I64{7}, I64{0}, page, nested(I64{3}), counts));

    expectRefused<SendNudgeRequest>(makeArgs(I32{1}, I64{7}));
    expectRefused<SendNudgeRequest>(makeArgs(I32{1}, I64{7}, QList<qint16>{4}));
    expectRefused<SendNudgeRequest>(makeArgs(I32{1}, I32{7}, QList<qint64>{4}));
    expectRefused<SendNudgeResponse>(makeArgs(I32{1}));
    expectRefused<SendNudgeResponse>(makeArgs(I64{1}, QByteArray()));

    expectRefused<NudgeEvent>(ArgList());
    expectRefused<NudgeEvent>(makeArgs(I64{7}));
    expectRefused<NudgeEvent>(makeArgs(I64{7}, I32{4}));

    expectRefused<TypingStateBroadcast>(makeArgs(I64{4}, I64{7}));
    expectRefused<TypingStateBroadcast>(makeArgs(I64{4}, I64{7}, I8{1}));
    expectRefused<TypingStateBroadcast>(makeArgs(I64{4}, I64{7}, true, "12"));
    expectRefused<TypingStateBroadcast>(makeArgs(I64{4}, I64{7}, true, I64{12}, I32{0}));
}

TEST(TextMessagePagingMessagesTest, ReadTimestamps)
{
    // Without times: accepted, written again with an empty third element.
    const auto withoutTimes =
        expectDecoded<SetTextMessagesReadTimestampsRequest>(makeArgs(I32{1}, QList<qint64>{9, 3, 9}));
    EXPECT_EQ(withoutTimes.textMessageIds(), (QList<qint64>{9, 3, 9}));
    EXPECT_TRUE(withoutTimes.readTimestamps().isEmpty());
    EXPECT_EQ(withoutTimes.toArgs().toByteArray(),
              makeArgs(I32{1}, QList<qint64>{9, 3, 9}, QList<qint64>{}).toByteArray());

    // An empty list of times says the same; times are paired with the ids in order, and surplus elements are
    // ignored.
    EXPECT_TRUE(
        expectDecoded<SetTextMessagesReadTimestampsRequest>(makeArgs(I32{1}, QList<qint64>{3, 4, 5}, QList<qint64>{}))
            .readTimestamps()
            .isEmpty());
    const auto withTimes = expectDecoded<SetTextMessagesReadTimestampsRequest>(
        makeArgs(I32{2}, QList<qint64>{5, 3}, QList<qint64>{500, 300}, "surplus"));
    EXPECT_EQ(withTimes.readTimestamps(), (QList<qint64>{500, 300}));

    // The lists by their counts only.
    EXPECT_EQ(withTimes.toString(),
              QStringLiteral("SetTextMessagesReadTimestampsRequest[requestId()=2, "
                             "m_textMessageIds.size()=2, m_readTimestamps.size()=2]"));
    EXPECT_EQ(SetTextMessagesReadTimestampsRequest().toString(),
              QStringLiteral("SetTextMessagesReadTimestampsRequest[Null]"));
}

TEST(TextMessagePagingMessagesTest, RoomPageRequestByElementCount)
{
    // The clients' five elements: no parent, so the top level.
    const auto next = expectDecoded<TextMessagesInRoomRequest>(makeArgs(I32{1}, I64{7}, I64{100}, I32{50}, true));
    EXPECT_EQ(next.roomId(), 7);
    EXPECT_EQ(next.parentTextMessageId(), 0);
    EXPECT_EQ(next.boundaryTextMessageId(), 100);
    EXPECT_EQ(next.maxTextMessagesLimit(), 50);
    EXPECT_EQ(next.direction(), Direction::Next);
    EXPECT_EQ(next.toString(),
              QStringLiteral("TextMessagesInRoomRequest[requestId()=1, m_roomId=7, "
                             "m_parentTextMessageId=0, m_boundaryTextMessageId=100, "
                             "m_maxTextMessagesLimit=50, m_direction=Next]"));
    EXPECT_EQ(next.toArgs().toByteArray(), makeArgs(I32{1}, I64{7}, I64{0}, I64{100}, I32{50}, true).toByteArray());

    // Six elements or more carry the parent at position 2, as the class writes it.
    const auto discussion = expectDecoded<TextMessagesInRoomRequest>(
        makeArgs(I32{2}, I64{7}, I64{12}, I64{100}, I32{50}, false, "surplus"));
    EXPECT_EQ(discussion.parentTextMessageId(), 12);
    EXPECT_EQ(discussion.boundaryTextMessageId(), 100);
    EXPECT_EQ(discussion.direction(), Direction::Previous);
    EXPECT_TRUE(discussion.toString().endsWith(QStringLiteral("m_direction=Previous]")));

    EXPECT_EQ(TextMessagesInRoomRequest().toString(), QStringLiteral("TextMessagesInRoomRequest[Null]"));
}

TEST(TextMessagePagingMessagesTest, RoomPageResponse)
{
    // An empty page: empty lists and the comment count bytes holding only the count 0.
    const TextMessagesInRoomResponse empty(1, 7, 0, {}, {}, {});
    EXPECT_EQ(empty.toArgs().toByteArray(),
              makeArgs(I32{1}, I64{7}, I64{0}, QByteArray(), QByteArray(), nested(I32{0})).toByteArray());
    const auto emptyRead = expectDecoded<TextMessagesInRoomResponse>(empty.toArgs());
    EXPECT_TRUE(emptyRead.textMessages().isEmpty());
    EXPECT_TRUE(emptyRead.commentCountByMessageId().isEmpty());

    // Counts in ascending id; a repeated id keeps its last count and elements after the pairs are ignored.
    // Built once: the reaction in the properties carries the time it was made.
    const TextMessage nine = pagedTextMessage(9);
    const QByteArray page = pageBytes({nine, pagedTextMessage(3)});
    const auto response = expectDecoded<TextMessagesInRoomResponse>(
        makeArgs(I32{2}, I64{7}, I64{0}, page, attachmentBytes({pagedAttachment(10, 3)}),
                 nested(I32{3}, I64{9}, I32{1}, I64{3}, I32{4}, I64{9}, I32{6}, "surplus")));
    EXPECT_EQ(response.commentCountByMessageId(), (QMap<qint64, qint32>{{3, 4}, {9, 6}}));
    EXPECT_EQ(response.textMessages().at(1), nine);
    EXPECT_EQ(response.attachments().at(0).toString(), pagedAttachment(10, 3).toString());
    EXPECT_EQ(response.toString(),
              QStringLiteral("TextMessagesInRoomResponse[m_requestId=2, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_roomId=7, m_parentMessageId=0, m_textMessages.size()=2, "
                             "m_attachments.size()=1, m_commentCountByMessageId.size()=2]"));
    EXPECT_EQ(TextMessagesInRoomResponse().toString(),
              QStringLiteral("TextMessagesInRoomResponse[Null, m_roomId=0, m_parentMessageId=0, "
                             "m_textMessages.size()=0, m_attachments.size()=0, "
                             "m_commentCountByMessageId.size()=0]"));
}

TEST(TextMessagePagingMessagesTest, Nudge)
{
    const auto request = expectDecoded<SendNudgeRequest>(makeArgs(I32{1}, I64{7}, QList<qint64>{9, 4, 9}));
    EXPECT_EQ(request.userIds().values(), (QList<qint64>{4, 9}));
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, I64{7}, QList<qint64>{4, 9}).toByteArray());
    EXPECT_EQ(request.toString(), QStringLiteral("SendNudgeRequest[requestId()=1, m_roomId=7, m_userIds={4,9}]"));

    EXPECT_EQ(NudgeEvent(7, 4).toString(), QStringLiteral("NudgeEvent[m_roomId=7, m_senderUserId=4]"));
    EXPECT_EQ(NudgeEvent().toString(), QStringLiteral("NudgeEvent[Null]"));

    // A refused request is answered with the error form of its response; so is a refused read mark request.
    const auto response = Response::createErrorResponse(request, ResponseError(QStringLiteral("Permission denied.")));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->type(), NetworkMessageType(NetworkMessageType::SendNudgeResponse));
    EXPECT_EQ(response->requestId(), 1u);
    EXPECT_EQ(response->toString(),
              QStringLiteral("SendNudgeResponse[m_requestId=1, m_error=ResponseError["
                             "m_errorCode=1, m_errorText=Permission denied.]]"));
    const auto readMarks = Response::createErrorResponse(SetTextMessagesReadTimestampsRequest(2, {3}, {}),
                                                         ResponseError(QStringLiteral("Permission denied.")));
    ASSERT_TRUE(readMarks);
    EXPECT_EQ(readMarks->type(), NetworkMessageType(NetworkMessageType::SetTextMessagesReadTimestampsResponse));
    EXPECT_EQ(readMarks->requestId(), 2u);
}

TEST(TextMessagePagingMessagesTest, TypingStateOfOlderClients)
{
    // Three elements: both optional values -1, and all five are written when the notice is relayed.
    const auto three = expectDecoded<TypingStateBroadcast>(makeArgs(I64{4}, I64{7}, true));
    EXPECT_EQ(three.editingTextMessageId(), -1);
    EXPECT_EQ(three.extraValue(), -1);
    EXPECT_EQ(three.toArgs().toByteArray(), makeArgs(I64{4}, I64{7}, true, I64{-1}, I64{-1}).toByteArray());

    const auto four = expectDecoded<TypingStateBroadcast>(makeArgs(I64{4}, I64{7}, false, I64{12}));
    EXPECT_EQ(four.editingTextMessageId(), 12);
    EXPECT_EQ(four.extraValue(), -1);

    // The extra value travels unchanged but is not printed.
    const auto five = expectDecoded<TypingStateBroadcast>(makeArgs(I64{4}, I64{7}, true, I64{12}, I64{99}));
    EXPECT_EQ(five.extraValue(), 99);
    EXPECT_EQ(five.toString(),
              QStringLiteral("TypingStateBroadcast[m_userId=4, m_roomId=7, m_isTyping=true, "
                             "m_editingTextMessageId=12]"));

    // The null broadcast: editing -1, extra value 0.
    const TypingStateBroadcast null;
    EXPECT_EQ(null.editingTextMessageId(), -1);
    EXPECT_EQ(null.extraValue(), 0);
    EXPECT_EQ(null.toString(), QStringLiteral("TypingStateBroadcast[Null]"));
}

} // namespace
