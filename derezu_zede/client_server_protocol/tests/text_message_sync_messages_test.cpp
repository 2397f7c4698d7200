// The text message synchronisation messages: summary checksums, pages, id-to-last-modified maps, messages by id,
// the newest messages of a room and bundles of several rooms.
#include "attachment_serializer.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "network_message_util.h"
#include "text_message_bundle_request.h"
#include "text_message_bundle_response.h"
#include "text_message_id_to_last_modified_request.h"
#include "text_message_id_to_last_modified_response.h"
#include "text_message_pages_request.h"
#include "text_message_pages_response.h"
#include "text_message_serializer.h"
#include "text_message_summary_checksums_request.h"
#include "text_message_summary_checksums_response.h"
#include "text_messages_request.h"
#include "text_messages_response.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QtEndian>

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;
using client_server_protocol_impl::NetworkMessageUtil;

namespace {


// Everything but the id and the text is fixed, so two calls with equal arguments give equal
// messages; MessagesResponse relies on that when it compares a decoded message with a fresh one.
// The default text ends in a character outside ASCII, and the last two values differ, so a decoder
// that swapped them would be noticed.
TextMessage syncedTextMessage(qint64 textMessageId, const QString &text = QStringLiteral("See you at 10 \u00e9"))
{
    TextMessageProperties properties;
    properties.setPriority(TextMessagePriority(TextMessagePriority::Low));
    properties.setRepliedToTextMessageId(2);
    return TextMessage(textMessageId, 5, 7, 0, TextMessageType(TextMessageType::Regular),
                       TextMarkupType(TextMarkupType::TextPlain), text, properties, 1700000000000, 1700000000999);
}

// The ids may come in any order, because the set orders its messages by id: textMessages({4, 3})
// has message 3 at index 0.
TextMessageSet textMessages(const QList<qint64> &ids)
{
    QList<TextMessage> list;
    for (const qint64 id : ids)
        list.append(syncedTextMessage(id));
    return TextMessageSet(list);
}

// Only the two ids vary. The message id is a plain number here, and nothing checks that such a
// message exists.
Attachment syncedAttachment(qint64 attachmentId, qint64 textMessageId)
{
    return Attachment(attachmentId, textMessageId, 7, AttachmentState(AttachmentState::Initial),
                      QStringLiteral("notes.txt"), 0, QByteArray(), AttachmentProperties(false), 1700000000000,
                      1700000000000);
}

// Encodes with the largest possible byte limit, so nothing is cut and no count of written messages
// is asked for. The tests use the result both as valid input and as the expected bytes.
QByteArray setBytes(const TextMessageSet &set)
{
    return TextMessageSerializer::toByteArray(set, kMaxInt, nullptr);
}


// Each message type goes through at least twice, mostly once with empty or small values and once
// with values at the ends of their ranges.
TEST(TextMessageSyncMessagesTest, RoundTrip)
{
    const EntityPageList pages{EntityPage(1, 10, sha1("a")), EntityPage(11, kMaxId, sha1("b"))};
    // Both attachments belong to message 3. The bundle response below carries them with messages 1
    // and kMaxId only, so an attachment must survive the trip even when its message is not in the
    // same response.
    const AttachmentSet attachments(QList<Attachment>{syncedAttachment(kMaxId, 3), syncedAttachment(2, 3)});
    // Some values look invalid but must come back unchanged: a negative page size or limit, an
    // empty checksum, a last-modified value of -1, and the range from 50 to 10, whose ends must
    // not be swapped.
    expectRoundTrips(
        TextMessageSummaryChecksumsRequest(kMaxRequestId, 10), TextMessageSummaryChecksumsRequest(0, kMinInt),
        TextMessageSummaryChecksumsResponse(1, {}),
        TextMessageSummaryChecksumsResponse(kMaxRequestId, {{kMinId, sha1("")}, {5, sha1("x")}, {kMaxId, {}}}),
        TextMessagePagesRequest(kMaxRequestId, kMinId, kMaxInt), TextMessagePagesRequest(2, 7, 0),
        TextMessagePagesResponse(3, 7, {}), TextMessagePagesResponse(kMaxRequestId, kMaxId, pages),
        TextMessageIdToLastModifiedRequest(kMaxRequestId, 7, EntityIdRange(kMinId, kMaxId)),
        TextMessageIdToLastModifiedRequest(4, 7, EntityIdRange(50, 10)),
        TextMessageIdToLastModifiedResponse(5, 7, EntityIdRange(1, 10), {}),
        TextMessageIdToLastModifiedResponse(kMaxRequestId, kMinId, EntityIdRange(kMinId, kMaxId),
                                            {{kMinId, 0}, {3, 1700000000999}, {kMaxId, -1}}),
        TextMessagesRequest(6, {}), TextMessagesRequest(kMaxRequestId, FlatSet<qint64>({kMaxId, 3, kMinId})),
        TextMessagesResponse(7, {}), TextMessagesResponse(kMaxRequestId, textMessages({kMaxId, 4, kMinId})),
        LatestTextMessagesInRoomRequest(kMaxRequestId, kMinId, kMaxId, kMinInt),
        LatestTextMessagesInRoomRequest(8, 7, 0, 50), LatestTextMessagesInRoomResponse(9, 7, {}, {}),
        LatestTextMessagesInRoomResponse(kMaxRequestId, kMaxId, textMessages({3, 9}), attachments),
        TextMessageBundleRequest(10, {}),
        TextMessageBundleRequest(kMaxRequestId, {{kMaxId, kMinId}, {4, 2}, {kMinId, 0}}),
        TextMessageBundleResponse(11, {}, {}),
        TextMessageBundleResponse(kMaxRequestId, textMessages({1, kMaxId}), attachments));
}

// Refusals come in two kinds. A list that is too short or has an element of the wrong type fails
// in the message's own reading, while a byte array of the right type with unreadable content fails
// in a serializer. The I32 and I64 wrappers fix the integer type of an element, since the type
// counts as much as the value.
TEST(TextMessageSyncMessagesTest, MalformedListsAreRefused)
{
    // Valid bytes, so that where they are used whole the refusal must come from another element.
    const QByteArray messages = setBytes(textMessages({3, 4}));

    expectRefused<TextMessageSummaryChecksumsRequest>(ArgList());
    // The page size may be absent, but when present it must be a 32-bit integer: 10 as a 64-bit
    // value is refused although it would fit.
    expectRefused<TextMessageSummaryChecksumsRequest>(makeArgs(I32{1}, I64{10}));
    expectRefused<TextMessageSummaryChecksumsResponse>(makeArgs(I32{1}));
    expectRefused<TextMessageSummaryChecksumsResponse>(makeArgs(I32{1}, "map"));

    expectRefused<TextMessagePagesRequest>(makeArgs(I32{1}));
    expectRefused<TextMessagePagesRequest>(makeArgs(I32{1}, I64{7}, I64{10}));
    expectRefused<TextMessagePagesResponse>(makeArgs(I32{1}, I64{7}));
    // Here the room id is the wrong element, 32 bits wide instead of 64.
    expectRefused<TextMessagePagesResponse>(makeArgs(I32{1}, I32{7}, QByteArray()));

    expectRefused<TextMessageIdToLastModifiedRequest>(makeArgs(I32{1}, I64{7}, I64{1}));
    // All four elements are there, but the second end of the range is 32 bits wide. The response
    // below has the same mistake in the first end.
    expectRefused<TextMessageIdToLastModifiedRequest>(makeArgs(I32{1}, I64{7}, I64{1}, I32{10}));
    expectRefused<TextMessageIdToLastModifiedResponse>(makeArgs(I32{1}, I64{7}, I64{1}, I64{10}));
    expectRefused<TextMessageIdToLastModifiedResponse>(makeArgs(I32{1}, I64{7}, I32{1}, I64{10}, QByteArray()));

    expectRefused<TextMessagesRequest>(makeArgs(I32{1}));
    // Ids travel packed in a byte array, so a real list of 64-bit integers is refused here. The
    // bundle request further down is the opposite case and takes such a list.
    expectRefused<TextMessagesRequest>(makeArgs(I32{1}, QList<qint64>{3}));
    expectRefused<TextMessagesResponse>(makeArgs(I32{1}));
    expectRefused<TextMessagesResponse>(makeArgs(I32{1}, "messages"));

    expectRefused<LatestTextMessagesInRoomRequest>(makeArgs(I32{1}, I64{7}, I64{0}));
    expectRefused<LatestTextMessagesInRoomRequest>(makeArgs(I32{1}, I64{7}, I64{0}, I64{50}));
    // Element 4 is read, so a list of four elements is refused; the attachments must be a byte array.
    expectRefused<LatestTextMessagesInRoomResponse>(makeArgs(I32{1}, I64{7}, messages, QByteArray()));
    // Five elements, so the length is right and only the type of the last one is wrong.
    expectRefused<LatestTextMessagesInRoomResponse>(makeArgs(I32{1}, I64{7}, messages, QByteArray(), I64{0}));

    expectRefused<TextMessageBundleRequest>(makeArgs(I32{1}));
    // The two values would make a pair, so it is the 16-bit element type that gets the list
    // refused.
    expectRefused<TextMessageBundleRequest>(makeArgs(I32{1}, QList<qint16>{7, 100}));
    // An odd number of values has no pairing: the same failure record.
    expectRefused<TextMessageBundleRequest>(makeArgs(I32{1}, QList<qint64>{7, 100, 9}));
    // Unlike the page size, the attachments may not be left out, even when there are none.
    expectRefused<TextMessageBundleResponse>(makeArgs(I32{1}, messages));
    expectRefused<TextMessageBundleResponse>(makeArgs(I32{1}, messages, I32{0}));

    // Packed values that do not decode: the serializer's own line, then the failure record.
    expectRefusedBySerializer<TextMessageSummaryChecksumsResponse>(makeArgs(I32{1}, QByteArray("no list")));
    expectRefusedBySerializer<TextMessagePagesResponse>(makeArgs(I32{1}, I64{7}, QByteArray("no list")));
    // 15 bytes are one short of the 16 that an id and its last-modified value need as two 64-bit
    // integers.
    expectRefusedBySerializer<TextMessageIdToLastModifiedResponse>(
        makeArgs(I32{1}, I64{7}, I64{1}, I64{10}, QByteArray(15, '\0')));
    // Dropping one byte at the end damages the last message only, yet the whole response is
    // refused instead of keeping the first message.
    expectRefusedBySerializer<TextMessagesResponse>(makeArgs(I32{1}, messages.left(messages.size() - 1)));
    expectRefusedBySerializer<LatestTextMessagesInRoomResponse>(
        makeArgs(I32{1}, I64{7}, messages, QByteArray(), QByteArray("no list")));
    // The packed messages are a readable list this time, but its element is an integer where the
    // bytes of a message belong. The attachments are empty and valid, so the messages alone cause
    // the refusal.
    expectRefusedBySerializer<LatestTextMessagesInRoomResponse>(
        makeArgs(I32{1}, I64{7}, makeArgs(I64{3}).toByteArray(), QByteArray(), QByteArray()));
}

TEST(TextMessageSyncMessagesTest, PageSizeIsReadWheneverPresent)
{
    // Without the second element the size falls back to 10; with it the sent value wins, and
    // elements after it are ignored.
    EXPECT_EQ(expectDecoded<TextMessageSummaryChecksumsRequest>(makeArgs(I32{1})).textMessagesPerPage(), 10);
    EXPECT_EQ(expectDecoded<TextMessageSummaryChecksumsRequest>(makeArgs(I32{1}, I32{25})).textMessagesPerPage(), 25);
    EXPECT_EQ(
        expectDecoded<TextMessageSummaryChecksumsRequest>(makeArgs(I32{1}, I32{25}, I64{0})).textMessagesPerPage(), 25);
    EXPECT_EQ(expectDecoded<TextMessagePagesRequest>(makeArgs(I32{1}, I64{7})).textMessagesPerPage(), 10);
    const auto pages = expectDecoded<TextMessagePagesRequest>(makeArgs(I32{1}, I64{7}, I32{25}, "surplus"));
    EXPECT_EQ(pages.roomId(), 7);
    EXPECT_EQ(pages.textMessagesPerPage(), 25);

    // The size is always written.
    const auto defaulted = expectDecoded<TextMessagePagesRequest>(makeArgs(I32{1}, I64{7}));
    // Two elements came in and three go out, so encoding a decoded request need not give back the
    // bytes that were received.
    EXPECT_EQ(defaulted.toArgs().toByteArray(), makeArgs(I32{1}, I64{7}, I32{10}).toByteArray());
    EXPECT_EQ(defaulted.toString(),
              QStringLiteral("TextMessagePagesRequest[requestId()=1, m_roomId=7, m_textMessagesPerPage=10]"));
    EXPECT_EQ(TextMessageSummaryChecksumsRequest(2, 10).toString(),
              QStringLiteral("TextMessageSummaryChecksumsRequest[requestId()=2, m_textMessagesPerPage=10]"));
}

TEST(TextMessageSyncMessagesTest, SummaryAndPageTexts)
{
    // Given as 5 then 2, but QMap orders by key, so the text below must name room 2 first.
    const QMap<qint64, QByteArray> checksums{{5, sha1("b")}, {2, sha1("a")}};
    const auto summary = expectDecoded<TextMessageSummaryChecksumsResponse>(
        makeArgs(I32{1}, NetworkMessageUtil::toByteArray(checksums)));
    EXPECT_EQ(summary.roomIdToChecksumMap(), checksums);
    // Checksums are raw bytes in the map and appear as hexadecimal digits in the text.
    EXPECT_EQ(summary.toString(),
              QStringLiteral("TextMessageSummaryChecksumsResponse[m_requestId=1, m_error=ResponseError["
                             "m_errorCode=0, m_errorText=], m_roomIdToChecksumMap={2:")
                  + QString::fromLatin1(sha1("a").toHex()) + QStringLiteral(", 5:")
                  + QString::fromLatin1(sha1("b").toHex()) + QStringLiteral("}]"));

    const EntityPageList pages{EntityPage(1, 2, sha1("a"))};
    EXPECT_EQ(TextMessagePagesResponse(2, 7, pages).toString(),
              QStringLiteral("TextMessagePagesResponse[m_requestId=2, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_roomId=7, m_textMessagePages=")
                  + pages.toString() + QLatin1Char(']'));

    // The range is taken as sent, its ends in any order.
    const auto request = expectDecoded<TextMessageIdToLastModifiedRequest>(makeArgs(I32{3}, I64{7}, I64{50}, I64{10}));
    // A first id greater than the last does not make the range null, and neither end is swapped or
    // clamped on the way in.
    EXPECT_FALSE(request.textMessageIdRange().isNull());
    EXPECT_EQ(request.textMessageIdRange().firstEntityId(), 50);
    EXPECT_EQ(request.textMessageIdRange().lastEntityId(), 10);
    EXPECT_EQ(request.toString(),
              QStringLiteral("TextMessageIdToLastModifiedRequest[requestId()=3, m_roomId=7, "
                             "m_textMessageIdRange=")
                  + EntityIdRange(50, 10).toString() + QLatin1Char(']'));

    const EntityIdToLastModifiedMap map(QMap<qint64, qint64>{{3, 300}, {1, 100}});
    // The map is packed into one byte array after the two ends of the range. The ids 1 and 3 lie
    // within 1 to 10.
    const auto response = expectDecoded<TextMessageIdToLastModifiedResponse>(
        makeArgs(I32{4}, I64{7}, I64{1}, I64{10}, NetworkMessageUtil::toByteArray(map)));
    EXPECT_TRUE(response.textMessageIdToLastModifiedMap() == map);
    EXPECT_TRUE(response.toString().endsWith(QStringLiteral(", m_textMessageIdToLastModifiedMap=")
                                             + EntityIdToLastModifiedMap::toString(map) + QLatin1Char(']')));
}

TEST(TextMessageSyncMessagesTest, MessagesByPackedIds)
{
    // 20 bytes: two ids, the last 4 bytes ignored; repeated ids read once, in ascending order.
    const auto request = expectDecoded<TextMessagesRequest>(makeArgs(I32{1}, packedIds({5, 3, 5}).left(20)));
    EXPECT_EQ(request.textMessageIds().values(), (QList<qint64>{3, 5}));
    // Encoding starts from the set and not from the received bytes, so 20 bytes came in and 16 go
    // out: 3, then 5.
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, packedIds({3, 5})).toByteArray());
    EXPECT_EQ(request.toString(), QStringLiteral("TextMessagesRequest[requestId()=1, m_textMessageIds.size()=2]"));
    // With all 24 bytes the third id is complete, but it is 5 again, so the result is the same two
    // ids.
    EXPECT_EQ(expectDecoded<TextMessagesRequest>(makeArgs(I32{1}, packedIds({5, 3, 5}))).textMessageIds().values(),
              (QList<qint64>{3, 5}));
    // An empty byte array is a valid request for no messages, whereas leaving the element out is
    // refused.
    EXPECT_TRUE(expectDecoded<TextMessagesRequest>(makeArgs(I32{1}, QByteArray())).textMessageIds().isEmpty());
}

TEST(TextMessageSyncMessagesTest, MessagesResponse)
{
    // The empty element after the messages is written, never read.
    EXPECT_EQ(TextMessagesResponse(1, {}).toArgs().toByteArray(),
              makeArgs(I32{1}, QByteArray(), QByteArray()).toByteArray());
    // Because the third element is not read, a list that ends after the messages is accepted. The
    // set was built from 4 and 3, and index 0 holds message 3.
    const auto twoElements = expectDecoded<TextMessagesResponse>(makeArgs(I32{2}, setBytes(textMessages({4, 3}))));
    EXPECT_EQ(twoElements.textMessages().size(), 2);
    EXPECT_EQ(twoElements.textMessages().at(0), syncedTextMessage(3));
    EXPECT_EQ(twoElements.toString(),
              QStringLiteral("TextMessagesResponse[m_requestId=2, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_textMessages.size()=2]"));
}

TEST(TextMessageSyncMessagesTest, MessagesResponseIsCutToItsByteLimit)
{
    // Three messages of 3,000,000 bytes each overflow the 7,549,747 bytes: the first two fit, the third does not,
    // and the small fourth after it is left out too.
    const QString bigText(3000000, QLatin1Char('x'));
    // The ids ascend in the order given, which is also the order of writing, so messages 1 and 2
    // are the ones that fit: about 6,000,000 bytes, against about 9,000,000 with the third.
    const TextMessageSet set(
        QList<TextMessage>{syncedTextMessage(1, bigText), syncedTextMessage(2, bigText), syncedTextMessage(3, bigText), syncedTextMessage(4)});
    // The capture has to exist before toArgs, since the warning is logged while encoding.
    LogCapture log;
    const ArgList args = TextMessagesResponse(1, set).toArgs();
    // The number counts every message left out: four in the set less two written, so the small
    // fourth is included.
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList{QStringLiteral("2 TextMessages were not serialized due to buffer overflow.")});
    // One line for the whole cut, not one for each message dropped.
    EXPECT_EQ(log.size(), 1);

    // The expected bytes are the first two messages encoded without a limit, so a cut result must
    // equal the encoding of a smaller set, with no trace of the rest.
    const QByteArray expectedMessages = setBytes(TextMessageSet(QList<TextMessage>{set.at(0), set.at(1)}));
    EXPECT_LE(expectedMessages.size(), TextMessagesResponse::MaxTextMessagesBytes);
    EXPECT_EQ(args.toByteArray(), makeArgs(I32{1}, expectedMessages, QByteArray()).toByteArray());
    const auto decoded = TextMessagesResponse::fromArgs(args);
    // The assertion stops the test on a wrong size, before at(1) could reach past the end.
    ASSERT_EQ(decoded.textMessages().size(), 2);
    EXPECT_EQ(decoded.textMessages().at(1).textMessageId(), 2);
}

TEST(TextMessageSyncMessagesTest, LatestMessagesInRoom)
{
    // Element 3 is never read, whatever its type.
    const QByteArray messages = setBytes(textMessages({9, 3}));
    // An 8-bit integer stands in the unread place, and the attachments after it must still be
    // found at index 4.
    const auto response = expectDecoded<LatestTextMessagesInRoomResponse>(makeArgs(
        I32{1}, I64{7}, messages, I8{5}, AttachmentSerializer::toByteArray(AttachmentSet({syncedAttachment(2, 3)}))));
    EXPECT_EQ(response.textMessages().size(), 2);
    EXPECT_EQ(response.attachments().size(), 1);
    // The 8-bit 5 is not carried over: encoding puts an empty byte array in its place, which keeps
    // the attachments at index 4.
    EXPECT_EQ(response.toArgs().toByteArray(),
              makeArgs(I32{1}, I64{7}, messages, QByteArray(),
                       AttachmentSerializer::toByteArray(AttachmentSet({syncedAttachment(2, 3)})))
                  .toByteArray());
    EXPECT_EQ(response.toString(),
              QStringLiteral("LatestTextMessagesInRoomResponse[m_requestId=1, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_roomId=7, m_textMessages.size()=2, m_attachments.size()=1]"));
    EXPECT_EQ(LatestTextMessagesInRoomRequest(2, 7, 100, 50).toString(),
              QStringLiteral("LatestTextMessagesInRoomRequest[requestId()=2, m_roomId=7, "
                             "m_greaterThanTextMessageId=100, m_maxTextMessagesLimit=50]"));
}

TEST(TextMessageSyncMessagesTest, Bundle)
{
    // A room that comes twice keeps its last pair; the map is written in ascending room id.
    const auto request = expectDecoded<TextMessageBundleRequest>(makeArgs(I32{1}, QList<qint64>{7, 100, 7, 200}));
    EXPECT_EQ(request.roomIdToMinTextMessageIdMap(), (QMap<qint64, qint64>{{7, 200}}));
    EXPECT_TRUE(expectDecoded<TextMessageBundleRequest>(makeArgs(I32{1}, QList<qint64>{}))
                    .roomIdToMinTextMessageIdMap()
                    .isEmpty());
    // Given with room 9 first, but the map orders the rooms, so the flat list becomes 4, 2, 9, 1.
    const TextMessageBundleRequest twoRooms(2, {{9, 1}, {4, 2}});
    EXPECT_EQ(twoRooms.toArgs().toByteArray(), makeArgs(I32{2}, QList<qint64>{4, 2, 9, 1}).toByteArray());
    EXPECT_EQ(twoRooms.toString(),
              QStringLiteral("TextMessageBundleRequest[requestId()=2, m_roomIdToMinTextMessageIdMap=[4=2, 9=1]]"));
    // A default-constructed request prints a short null form instead of its fields.
    EXPECT_EQ(TextMessageBundleRequest().toString(), QStringLiteral("TextMessageBundleRequest[Null]"));

    EXPECT_EQ(TextMessageBundleResponse(3, textMessages({1}), {}).toString(),
              QStringLiteral("TextMessageBundleResponse[m_requestId=3, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_textMessages.size()=1, m_attachments.size()=0]"));

    // Sets the serializers refuse make the response null with only the serializers' own lines.
    const QByteArray messages = setBytes(textMessages({3}));
    // The first case damages the messages; the second has good messages and unreadable
    // attachments, so each serializer's failure is tried separately.
    for (const ArgList &args : {makeArgs(I32{1}, messages.left(messages.size() - 1), QByteArray()),
                                makeArgs(I32{1}, messages, QByteArray("no list"))}) {
        // A new capture for each case, so that lines logged by the first cannot satisfy the checks
        // of the second.
        LogCapture log;
        // Failure shows only as a null response, which callers have to check for. The failure
        // record starting with "Wrong args:" must be absent here, though a list that is too short
        // or wrongly typed does produce one for this same message type.
        EXPECT_TRUE(TextMessageBundleResponse::fromArgs(args).isNull());
        EXPECT_GE(log.criticalCount(), 1);
        EXPECT_FALSE(log.contains(QtCriticalMsg, QStringLiteral("Wrong args:"))) << log.text().toStdString();
    }
}

} // namespace
