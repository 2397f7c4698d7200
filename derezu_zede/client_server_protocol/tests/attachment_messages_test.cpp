// The attachment record messages (create, rename, state, checksum, move, delete and their events) and the attachment
// synchronisation messages (summary checksums, pages, id-to-last-modified maps, records by id).
#include "attachment_changed_event.h"
#include "attachment_created_event.h"
#include "attachment_deleted_event.h"
#include "attachment_id_to_last_modified_request.h"
#include "attachment_id_to_last_modified_response.h"
#include "attachment_pages_request.h"
#include "attachment_pages_response.h"
#include "attachment_serializer.h"
#include "attachment_summary_checksums_request.h"
#include "attachment_summary_checksums_response.h"
#include "attachments_request.h"
#include "attachments_response.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "delete_attachment_request.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "move_attachment_to_another_text_message_request.h"
#include "rename_attachment_request.h"
#include "set_attachment_file_checksum_request.h"
#include "update_attachment_state_request.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QtEndian>

#include <limits>
#include <memory>
#include <utility>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

// A fully filled record in room 7 under text message 70. The name has a non-ASCII letter and the
// two times differ by 999 ms, so a lossy text conversion or swapped times would show up in a
// comparison.
Attachment attachment(qint64 attachmentId, AttachmentState state = AttachmentState::ReadyForDownloadFromServerToClient)
{
    return Attachment(attachmentId, 70, 7, state, QStringLiteral("Bericht \u00fcber 2024.pdf"), 123456,
                      sha1("file content"), AttachmentProperties(true), 1700000000000, 1700000000999);
}

// A record as a client sees it right after creating it: no checksum, no thumbnail.
Attachment newAttachment(qint64 attachmentId)
{
    // The second argument is the text message id and the third the room id, so this record also
    // puts -1 and kMinId through the serializer, next to an empty name and zero size and times.
    return Attachment(attachmentId, -1, kMinId, AttachmentState::Initial, QString(), 0, QByteArray(),
                      AttachmentProperties(), 0, 0);
}

// Packs each pair as 16 bytes, the id and then the time, 8 bytes each. It keeps the caller's order
// and any repeats, unlike the message's own encoder, so tests can feed unsorted input: {9, 900},
// {2, 200} gives 32 bytes with id 9 in front.
QByteArray timeRecords(const QList<std::pair<qint64, qint64>> &entries)
{
    QByteArray bytes;
    for (const auto &[id, time] : entries)
        bytes += packedIds({id, time});
    return bytes;
}

// Three entries with the smallest and largest test ids at the ends and the unusual times 0 and -1,
// so that neither value can be mistaken for a missing entry without a test noticing.
EntityIdToLastModifiedMap lastModifiedMap()
{
    return EntityIdToLastModifiedMap(QMap<qint64, qint64>{{kMinId, 0}, {3, 1700000000000}, {kMaxId, -1}});
}


// The error shared by the round trips of the responses and by the check that createErrorResponse
// hands back an equal error.
const ResponseError kError(QStringLiteral("Attachment not found by attachmentId=42"));

// Sends the edge values of the synchronisation messages through encoding and decoding: empty
// lists, page sizes 0, -1 and the Int32 maximum, an empty checksum, extreme ids, and a range whose
// ends run backwards (9 to 2). None of these may be normalised or refused on the way.
TEST(AttachmentSyncMessagesTest, RoundTrip)
{
    // The pages come from the same map that the id-to-last-modified response below carries, so
    // their first and last ids include the extreme ones.
    const EntityPageList pages = lastModifiedMap().toEntityPageList(2);
    expectRoundTrips(
        AttachmentSummaryChecksumsRequest(kMaxRequestId, 10), AttachmentSummaryChecksumsRequest(0, -1),
        AttachmentSummaryChecksumsRequest(1, std::numeric_limits<qint32>::max()),
        AttachmentSummaryChecksumsResponse(2, {}),
        AttachmentSummaryChecksumsResponse(kMaxRequestId,
                                           {{kMinId, sha1(QByteArray())}, {5, sha1("a")}, {kMaxId, QByteArray()}}),
        AttachmentPagesRequest(kMaxRequestId, kMinId, 0), AttachmentPagesRequest(3, 7, 100),
        AttachmentPagesResponse(4, 7, {}), AttachmentPagesResponse(kMaxRequestId, kMaxId, pages),
        AttachmentIdToLastModifiedRequest(kMaxRequestId, 7, EntityIdRange(9, 2)),
        AttachmentIdToLastModifiedRequest(5, kMinId, EntityIdRange(kMinId, kMaxId)),
        AttachmentIdToLastModifiedResponse(6, 7, EntityIdRange(1, 1), {}),
        AttachmentIdToLastModifiedResponse(kMaxRequestId, kMaxId, EntityIdRange(kMinId, kMaxId), lastModifiedMap()),
        AttachmentsRequest(0, {5}), AttachmentsRequest(kMaxRequestId, {}), AttachmentsRequest(7, {kMaxId, kMinId, 0}),
        AttachmentsResponse(8, {}),
        AttachmentsResponse(kMaxRequestId, AttachmentSet({attachment(kMaxId), newAttachment(kMinId), attachment(3)})));
}

// The same for the messages that create or change one record. The cases worth keeping are the null
// record, empty names and checksums, a file name with a character outside the Basic Multilingual
// Plane (two UTF-16 units in a QString), and both the empty and the filled error in each
// error-only response.
TEST(AttachmentRecordMessagesTest, RoundTrip)
{
    expectRoundTrips(
        CreateAttachmentRequest(kMaxRequestId, 7, CreateAttachmentRequest::LatestTextMessageOfUser,
                                QStringLiteral("a.txt"), 5),
        CreateAttachmentRequest(0, kMinId, kMaxId, QString(), kMaxId),
        CreateAttachmentRequest(1, 7, 70, QStringLiteral("\u4e2d\u6587 \U0001F600.png"), 0),
        CreateAttachmentResponse(2, attachment(42)), CreateAttachmentResponse(kMaxRequestId, Attachment()),
        CreateAttachmentResponse(3, newAttachment(kMaxId)), AttachmentCreatedEvent(newAttachment(1)),
        AttachmentCreatedEvent(Attachment()), AttachmentChangedEvent(attachment(kMinId)),
        AttachmentChangedEvent(Attachment()), AttachmentDeletedEvent(kMinId), AttachmentDeletedEvent(0),
        DeleteAttachmentRequest(kMaxRequestId, 42), DeleteAttachmentRequest(0, kMinId),
        DeleteAttachmentResponse(4, ResponseError()), DeleteAttachmentResponse(kMaxRequestId, kError),
        RenameAttachmentRequest(5, 42, QStringLiteral("new name.txt")),
        RenameAttachmentRequest(kMaxRequestId, kMinId, {}), RenameAttachmentResponse(6, ResponseError()),
        RenameAttachmentResponse(kMaxRequestId, kError), UpdateAttachmentStateRequest(7, 42, AttachmentState::Initial),
        UpdateAttachmentStateRequest(kMaxRequestId, kMaxId, AttachmentState::ReadyForDownloadFromServerToClient),
        UpdateAttachmentStateRequest(8, kMinId, AttachmentState::ChecksumCalculationOnClientSideFailed),
        UpdateAttachmentStateResponse(9, ResponseError()), UpdateAttachmentStateResponse(kMaxRequestId, kError),
        SetAttachmentFileChecksumRequest(10, 42, sha1("file content")),
        SetAttachmentFileChecksumRequest(kMaxRequestId, kMinId, QByteArray()),
        SetAttachmentFileChecksumResponse(11, ResponseError()),
        SetAttachmentFileChecksumResponse(kMaxRequestId, kError), MoveAttachmentToAnotherTextMessageRequest(12, 42, 43),
        MoveAttachmentToAnotherTextMessageRequest(kMaxRequestId, kMinId, kMaxId),
        MoveAttachmentToAnotherTextMessageResponse(13, ResponseError()),
        MoveAttachmentToAnotherTextMessageResponse(kMaxRequestId, kError));
}

// Each list breaks one rule of the wire form: an element is missing, has the wrong type or stands
// in the wrong place. Integer widths count as types, so an Int32 is not widened to an Int64. In
// the valid lists of this file the Int32 comes first and is the request id, which is why most of
// the lists here start with I32{1}.
TEST(AttachmentSyncMessagesTest, MalformedListsAreRefused)
{
    expectRefused<AttachmentSummaryChecksumsRequest>(ArgList());
    expectRefused<AttachmentSummaryChecksumsRequest>(makeArgs(I64{1}));
    // A page size that is there is read, whatever follows it.
    expectRefused<AttachmentSummaryChecksumsRequest>(makeArgs(I32{1}, I64{10}));
    // The page size may be left out, but an element in its place must be an Int32. Text is refused
    // here even though a surplus element follows it.
    expectRefused<AttachmentSummaryChecksumsRequest>(makeArgs(I32{1}, "10", I32{2}));

    // The room id is required: first it is missing, then it is an Int32 instead of an Int64.
    expectRefused<AttachmentPagesRequest>(makeArgs(I32{1}));
    expectRefused<AttachmentPagesRequest>(makeArgs(I32{1}, I32{7}));
    // With a valid room, the optional page size is refused as an Int64 and as an Int8, the second
    // time with a surplus element behind it.
    expectRefused<AttachmentPagesRequest>(makeArgs(I32{1}, I64{7}, I64{10}));
    expectRefused<AttachmentPagesRequest>(makeArgs(I32{1}, I64{7}, I8{10}, I32{2}));

    // Both ends of the range are required Int64 values. Here the second end is missing, then too
    // narrow, and in the last list the room id is the narrow one.
    expectRefused<AttachmentIdToLastModifiedRequest>(makeArgs(I32{1}, I64{7}, I64{2}));
    expectRefused<AttachmentIdToLastModifiedRequest>(makeArgs(I32{1}, I64{7}, I64{2}, I32{9}));
    expectRefused<AttachmentIdToLastModifiedRequest>(makeArgs(I32{1}, I32{7}, I64{2}, I64{9}));

    expectRefused<AttachmentsRequest>(makeArgs(I32{1}));
    // The ids must arrive packed in one byte array; a list element with the same numbers is not
    // accepted in its place.
    expectRefused<AttachmentsRequest>(makeArgs(I32{1}, QList<qint64>{2, 9}));

    // A response without its payload element is refused, which differs from one whose payload is
    // present but empty: that one decodes to an empty result.
    expectRefused<AttachmentSummaryChecksumsResponse>(makeArgs(I32{1}));
    expectRefused<AttachmentSummaryChecksumsResponse>(makeArgs(I32{1}, "map"));
    expectRefused<AttachmentPagesResponse>(makeArgs(I32{1}, I64{7}));
    // Both elements have valid types but are swapped, so decoding goes by position and does not
    // search for a matching type.
    expectRefused<AttachmentPagesResponse>(makeArgs(I32{1}, QByteArray(), I64{7}));
    expectRefused<AttachmentIdToLastModifiedResponse>(makeArgs(I32{1}, I64{7}, I64{1}, I64{2}));
    // The byte array stands where the range's second end belongs, so the list is refused although
    // it has the right number of elements.
    expectRefused<AttachmentIdToLastModifiedResponse>(makeArgs(I32{1}, I64{7}, I64{1}, QByteArray(), I64{2}));
    expectRefused<AttachmentsResponse>(makeArgs(I32{1}));
    expectRefused<AttachmentsResponse>(makeArgs(I32{1}, QList<qint64>{}));

    // Packed forms that do not decode: the decoder says why, then the message logs its failure record.
    const QByteArray record = AttachmentSerializer::toByteArray(attachment(3));
    // The first record is whole and the second lacks its last byte. One bad record refuses the
    // complete response; the good one is not delivered alone.
    expectRefusedBySerializer<AttachmentsResponse>(
        makeArgs(I32{1}, makeArgs(record, record.left(record.size() - 1)).toByteArray()));
    // Inside a set an empty element is an error, whereas the single-record messages read an empty
    // element as the null record.
    expectRefusedBySerializer<AttachmentsResponse>(makeArgs(I32{1}, makeArgs(record, QByteArray()).toByteArray()));
    expectRefusedBySerializer<AttachmentsResponse>(makeArgs(I32{1}, makeArgs(record, I64{3}).toByteArray()));
    // A page that is no page: the page's decoder and the list's log it, then the message its failure record.
    expectRefused<AttachmentPagesResponse>(
        makeArgs(I32{1}, I64{7}, makeArgs(makeArgs(I64{1}, I64{2}).toByteArray()).toByteArray()),
        QStringLiteral("Wrong args: \"ArgList[Int32:1"), 3);
    // A single byte that does not unpack as a list, given to the page list here and to the
    // checksum map below.
    expectRefusedBySerializer<AttachmentPagesResponse>(makeArgs(I32{1}, I64{7}, QByteArray("\x63", 1)));
    expectRefusedBySerializer<AttachmentSummaryChecksumsResponse>(makeArgs(I32{1}, QByteArray("\x63", 1)));
    // 12 bytes are no whole 16-byte record.
    const ArgList cutTimes = makeArgs(I32{1}, I64{7}, I64{1}, I64{2}, QByteArray(12, '\0'));
    expectRefusedBySerializer<AttachmentIdToLastModifiedResponse>(cutTimes);
    {
        // Decodes the same list once more to check the wording: the complaint about the length
        // must appear exactly once. The inner block ends this capture before the next one is
        // created.
        LogCapture log;
        AttachmentIdToLastModifiedResponse::fromArgs(cutTimes);
        EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Invalid byteArray.length():")), 1);
    }
    // A checksum map whose last key has no checksum: the map's decoder logs the list too.
    const ArgList oddMap = makeArgs(I32{1}, makeArgs(I64{3}, sha1("a"), I64{4}).toByteArray());
    LogCapture log;
    // A refused list comes back as a null message, so callers of fromArgs have to test isNull()
    // before they use the result.
    EXPECT_TRUE(AttachmentSummaryChecksumsResponse::fromArgs(oddMap).isNull());
    EXPECT_EQ(log.criticalCount(), 2) << log.text().toStdString();
}

// The same approach for the record messages. The rules that are easy to break here are that names
// are text while checksums are bytes, that a state is an Int8, and that the error slot keeps its
// type even where its content is ignored.
TEST(AttachmentRecordMessagesTest, MalformedListsAreRefused)
{
    const QByteArray record = AttachmentSerializer::toByteArray(attachment(3));

    expectRefused<CreateAttachmentRequest>(ArgList());
    // No file size.
    expectRefused<CreateAttachmentRequest>(makeArgs(I32{1}, I64{7}, I64{-1}, "a.txt"));
    // The file name must be a string; the same characters as a byte array are refused.
    expectRefused<CreateAttachmentRequest>(makeArgs(I32{1}, I64{7}, I64{-1}, QByteArray("a.txt"), I64{5}));

    // The error slot must be a ByteArray even though its content is not used.
    expectRefused<CreateAttachmentResponse>(makeArgs(I32{1}, I32{0}, record));
    // With a valid error slot, the record is first missing and then a plain number.
    expectRefused<CreateAttachmentResponse>(makeArgs(I32{1}, QByteArray()));
    expectRefused<CreateAttachmentResponse>(makeArgs(I32{1}, QByteArray(), I64{3}));

    // The two events share one layout, a single packed record with no request id in front, so the
    // same three bad lists serve both: nothing, a number, and text.
    for (const auto &args : {ArgList(), makeArgs(I64{3}), makeArgs("record")}) {
        expectRefused<AttachmentCreatedEvent>(args);
        expectRefused<AttachmentChangedEvent>(args);
    }
    expectRefused<AttachmentDeletedEvent>(ArgList());
    expectRefused<AttachmentDeletedEvent>(makeArgs(I32{42}));

    // A record that is no attachment: the serializer says why, then the message logs its failure record.
    for (const QByteArray &bytes : {record.left(record.size() - 9), QByteArray("not a list")}) {
        // Both inputs are non-empty on purpose. An empty byte array in this position is valid and
        // stands for the null record, so it would not be refused.
        expectRefusedBySerializer<CreateAttachmentResponse>(makeArgs(I32{1}, QByteArray(), bytes));
        expectRefusedBySerializer<AttachmentCreatedEvent>(makeArgs(bytes));
        expectRefusedBySerializer<AttachmentChangedEvent>(makeArgs(bytes));
    }

    expectRefused<DeleteAttachmentRequest>(makeArgs(I32{1}));
    expectRefused<DeleteAttachmentRequest>(makeArgs(I32{1}, I32{42}));
    expectRefused<RenameAttachmentRequest>(makeArgs(I32{1}, I64{42}));
    // Name and checksum are opposites: a rename refuses bytes where it expects text, and the
    // checksum request below refuses text where it expects bytes.
    expectRefused<RenameAttachmentRequest>(makeArgs(I32{1}, I64{42}, QByteArray("name")));
    expectRefused<UpdateAttachmentStateRequest>(makeArgs(I32{1}, I64{42}));
    // The state as Int32 instead of Int8.
    expectRefused<UpdateAttachmentStateRequest>(makeArgs(I32{1}, I64{42}, I32{15}));
    expectRefused<SetAttachmentFileChecksumRequest>(makeArgs(I32{1}, I64{42}));
    expectRefused<SetAttachmentFileChecksumRequest>(makeArgs(I32{1}, I64{42}, "checksum"));
    expectRefused<MoveAttachmentToAnotherTextMessageRequest>(makeArgs(I32{1}, I64{42}));
    // The target message id is an Int32 here; both ids of a move have to be Int64.
    expectRefused<MoveAttachmentToAnotherTextMessageRequest>(makeArgs(I32{1}, I64{42}, I32{43}));

    // The five responses carry nothing but a request id and an error, so they share these lists:
    // no error slot, an error as text, and a request id of the wrong width. An empty byte array is
    // the valid way to say that there was no error.
    for (const auto &args : {makeArgs(I32{1}), makeArgs(I32{1}, "error"), makeArgs(I64{1}, QByteArray())}) {
        expectRefused<DeleteAttachmentResponse>(args);
        expectRefused<RenameAttachmentResponse>(args);
        expectRefused<UpdateAttachmentStateResponse>(args);
        expectRefused<SetAttachmentFileChecksumResponse>(args);
        expectRefused<MoveAttachmentToAnotherTextMessageResponse>(args);
    }
}

// The page size was added as an optional last element, so a decoder has to cope with lists that
// are shorter and longer than the current form. A missing size falls back to 10, and a size that
// is present wins even when unknown elements follow.
TEST(AttachmentSyncMessagesTest, PageSizeIsReadWheneverPresent)
{
    // Older peers send no page size.
    EXPECT_EQ(expectDecoded<AttachmentSummaryChecksumsRequest>(makeArgs(I32{1})).attachmentsPerPage(), 10);
    EXPECT_EQ(expectDecoded<AttachmentPagesRequest>(makeArgs(I32{1}, I64{7})).attachmentsPerPage(), 10);

    // A page size followed by surplus elements is still read; the surplus is not written again.
    const auto summary = expectDecoded<AttachmentSummaryChecksumsRequest>(makeArgs(I32{1}, I32{25}, I64{3}));
    EXPECT_EQ(summary.attachmentsPerPage(), 25);
    // Three elements came in and two go out, so a decoded message that is encoded again need not
    // equal the bytes received.
    EXPECT_EQ(summary.toArgs().toByteArray(), makeArgs(I32{1}, I32{25}).toByteArray());
    EXPECT_EQ(summary.toString(),
              QStringLiteral("AttachmentSummaryChecksumsRequest[requestId()=1, m_attachmentsPerPage=25]"));

    // The surplus element may have any type, here text, because it is not read.
    const auto pages = expectDecoded<AttachmentPagesRequest>(makeArgs(I32{2}, I64{7}, I32{25}, "surplus"));
    EXPECT_EQ(pages.roomId(), 7);
    EXPECT_EQ(pages.attachmentsPerPage(), 25);
    EXPECT_EQ(pages.toArgs().toByteArray(), makeArgs(I32{2}, I64{7}, I32{25}).toByteArray());
    EXPECT_EQ(pages.toString(),
              QStringLiteral("AttachmentPagesRequest[requestId()=2, m_roomId=7, m_attachmentsPerPage=25]"));
}

// The ids are sent as 8-byte numbers placed one after another in a single byte array, without a
// count. The number of ids follows from the length, by whole division by 8.
TEST(AttachmentSyncMessagesTest, AttachmentIdsTravelAsRawNumbers)
{
    // Two whole ids and one byte left over, which is ignored; repeats go and the ids come out ascending.
    const auto request =
        expectDecoded<AttachmentsRequest>(makeArgs(I32{1}, packedIds({9, 2, 9}).left(16) + QByteArray(1, '\x7f')));
    // 17 bytes arrived: the first 16 hold 9 and 2, the last is dropped since 17 / 8 gives 2 ids,
    // and the set returns them as 2, 9.
    EXPECT_EQ(request.attachmentIds().values(), (QList<qint64>{2, 9}));
    const auto repeated = expectDecoded<AttachmentsRequest>(makeArgs(I32{1}, packedIds({9, 2, 9})));
    EXPECT_EQ(repeated.attachmentIds().values(), (QList<qint64>{2, 9}));
    // 24 bytes came in for 9, 2, 9, but 16 go out, because the set has already dropped the repeat
    // and sorted the rest.
    EXPECT_EQ(repeated.toArgs().toByteArray(), makeArgs(I32{1}, packedIds({2, 9})).toByteArray());
    EXPECT_EQ(packedIds({2, 9}).size(), 16);
    // The text gives the number of ids instead of the ids themselves, which keeps log lines short
    // for large requests.
    EXPECT_EQ(repeated.toString(), QStringLiteral("AttachmentsRequest[requestId()=1, m_attachmentIds.size()=2]"));

    // Fewer than eight bytes are no id at all.
    EXPECT_TRUE(expectDecoded<AttachmentsRequest>(makeArgs(I32{1}, QByteArray(7, '\1'))).attachmentIds().isEmpty());
    EXPECT_EQ(AttachmentsRequest().toString(), QStringLiteral("AttachmentsRequest[Null]"));
}

// Pins the exact bytes and texts of the synchronisation messages. Containers are written in
// ascending key order whatever order they were built or received in, so equal contents give equal
// bytes.
TEST(AttachmentSyncMessagesTest, MapsPagesAndRecords)
{
    // An empty set is an empty element, and reads back as a response with no attachments.
    EXPECT_EQ(AttachmentsResponse(1, {}).toArgs().toByteArray(), makeArgs(I32{1}, QByteArray()).toByteArray());
    const auto none = expectDecoded<AttachmentsResponse>(makeArgs(I32{1}, QByteArray()));
    EXPECT_EQ(none.attachments().size(), 0);
    // Decoding a response that has no error slot leaves the error in its empty form, which packs
    // to no bytes at all.
    EXPECT_TRUE(none.error().toByteArray().isEmpty());

    // Records arrive in any order and are kept ascending by id without repeats.
    const QByteArray second = AttachmentSerializer::toByteArray(attachment(2));
    // Three packed records arrive with ids 9, 2, 2. Two are left, with id 2 at index 0 and id 9 at
    // index 1.
    const auto some = expectDecoded<AttachmentsResponse>(
        makeArgs(I32{1}, makeArgs(AttachmentSerializer::toByteArray(attachment(9)), second, second).toByteArray()));
    // This is an ASSERT because the lines below index the set; with fewer than two records the
    // test has to stop here.
    ASSERT_EQ(some.attachments().size(), 2);
    EXPECT_EQ(some.attachments().at(0).attachmentId(), 2);
    EXPECT_EQ(some.attachments().at(1).fileName(), attachment(9).fileName());
    EXPECT_EQ(some.toString(),
              QStringLiteral("AttachmentsResponse[m_requestId=1, m_error=ResponseError["
                             "m_errorCode=0, m_errorText=], m_attachments.size()=2]"));

    const QByteArray a = sha1("a");
    // Built with 9 in front of -2, but the expected bytes start with -2: the keys are ordered as
    // signed numbers.
    const AttachmentSummaryChecksumsResponse summary(3, {{9, a}, {-2, sha1(QByteArray())}});
    EXPECT_EQ(summary.toArgs().toByteArray(),
              makeArgs(I32{3}, makeArgs(I64{-2}, sha1(QByteArray()), I64{9}, a).toByteArray()).toByteArray());
    // The text shows an m_error although the bytes above have no element for it. The error belongs
    // to every response object in memory, while its place on the wire depends on the message.
    EXPECT_EQ(summary.toString(),
              QStringLiteral("AttachmentSummaryChecksumsResponse[m_requestId=3, m_error=ResponseError["
                             "m_errorCode=0, m_errorText=], m_roomIdToChecksumMap={-2:"
                             "da39a3ee5e6b4b0d3255bfef95601890afd80709, 9:"
                             "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8}]"));

    // A page is its first id, its last id and a checksum. The second page covers the single id 5
    // and has an empty checksum, which is printed as nothing after the colon.
    const EntityPageList pages{EntityPage(1, 2, a), EntityPage(5, 5, QByteArray())};
    const AttachmentPagesResponse pagesResponse(4, 7, pages);
    // The nesting has three levels: each page is packed as a list of its own, these byte arrays
    // are packed into a second list, and that list is one element of the message.
    EXPECT_EQ(pagesResponse.toArgs().toByteArray(),
              makeArgs(I32{4}, I64{7},
                       makeArgs(makeArgs(I64{1}, I64{2}, a).toByteArray(),
                                makeArgs(I64{5}, I64{5}, QByteArray()).toByteArray())
                           .toByteArray())
                  .toByteArray());
    EXPECT_EQ(
        pagesResponse.toString(),
        QStringLiteral("AttachmentPagesResponse[m_requestId=4, m_error=ResponseError[m_errorCode=0, m_errorText=], "
                       "m_roomId=7, m_attachmentPages=EntityPageList[{1-2:86f7e437faa5a7fce15d1ddcb9eaeaea377667b8}, "
                       "{5-5:}]]"));

    // The range is taken as sent, its ends in any order; the map's records are 16 bytes each, by ascending id.
    const auto request = expectDecoded<AttachmentIdToLastModifiedRequest>(makeArgs(I32{5}, I64{7}, I64{9}, I64{2}));
    // A range that runs from 9 down to 2 is not treated as null or put in order, so code that
    // walks the range has to handle reversed ends itself.
    EXPECT_FALSE(request.attachmentIdRange().isNull());
    EXPECT_EQ(request.attachmentIdRange().firstEntityId(), 9);
    EXPECT_EQ(request.attachmentIdRange().lastEntityId(), 2);
    EXPECT_EQ(
        request.toString(),
        QStringLiteral(
            "AttachmentIdToLastModifiedRequest[requestId()=5, m_roomId=7, m_attachmentIdRange=EntityIdRange[9..2]]"));

    // The records arrive as 9, 2. The map sorts them, and the encoding checked below writes 2, 9.
    const auto response = expectDecoded<AttachmentIdToLastModifiedResponse>(
        makeArgs(I32{6}, I64{7}, I64{2}, I64{9}, timeRecords({{9, 900}, {2, 200}})));
    EXPECT_EQ(response.attachmentIdToLastModifiedMap(), (QMap<qint64, qint64>{{2, 200}, {9, 900}}));
    EXPECT_EQ(response.toArgs().toByteArray(),
              makeArgs(I32{6}, I64{7}, I64{2}, I64{9}, timeRecords({{2, 200}, {9, 900}})).toByteArray());
    EXPECT_EQ(response.toString(),
              QStringLiteral("AttachmentIdToLastModifiedResponse[m_requestId=6, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_roomId=7, m_requestedAttachmentIdRange=EntityIdRange[2..9], "
                             "m_attachmentIdToLastModifiedMap=EntityIdToLastModifiedMap[2:200, 9:900]]"));
}

// Pins the wire order, the error slot and the null record of the create messages.
TEST(AttachmentRecordMessagesTest, CreateAttachment)
{
    // The room travels before the text message; the text names the text message first.
    const CreateAttachmentRequest request(1, 7, CreateAttachmentRequest::LatestTextMessageOfUser,
                                          QStringLiteral("a.txt"), 5);
    // LatestTextMessageOfUser travels as the plain number -1 in the text message position, so -1
    // cannot be used there as an ordinary id.
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, I64{7}, I64{-1}, "a.txt", I64{5}).toByteArray());
    EXPECT_EQ(request.toString(),
              QStringLiteral("CreateAttachmentRequest[requestId()=1, m_textMessageId=-1, "
                             "m_roomId=7, m_fileName=a.txt, m_fileSize=5]"));
    EXPECT_EQ(CreateAttachmentRequest().toString(), QStringLiteral("CreateAttachmentRequest[Null]"));

    // Whatever the error slot holds, a decoded response carries no error, and writes the slot empty again.
    const QByteArray record = AttachmentSerializer::toByteArray(attachment(42));
    for (const QByteArray &slot :
         {ResponseError(QStringLiteral("failed")).toByteArray(), QByteArray("no error"), QByteArray()}) {
        // A fresh capture for each slot value. The bytes "no error" are not a packed error, and
        // the empty log shows that the decoder does not even try to unpack them.
        LogCapture log;
        const auto response = expectDecoded<CreateAttachmentResponse>(makeArgs(I32{2}, slot, record));
        EXPECT_EQ(response.error().errorCode(), 0);
        EXPECT_EQ(response.attachment().attachmentId(), 42);
        // The first slot held a real error, yet the slot is written empty, so a decoded response
        // that is passed on loses whatever error the sender had put there.
        EXPECT_EQ(response.toArgs().toByteArray(), makeArgs(I32{2}, QByteArray(), record).toByteArray());
        EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    }

    // No record created: the null record travels as an empty element, in a response that is not null.
    EXPECT_EQ(CreateAttachmentResponse(3, Attachment()).toArgs().toByteArray(),
              makeArgs(I32{3}, QByteArray(), QByteArray()).toByteArray());
    const auto none = expectDecoded<CreateAttachmentResponse>(makeArgs(I32{3}, QByteArray(), QByteArray()));
    // The response itself is valid and keeps request id 3, so a caller has to check the attachment
    // as well as the response for null.
    EXPECT_TRUE(none.attachment().isNull());
    EXPECT_EQ(none.toString(),
              QStringLiteral("CreateAttachmentResponse[m_requestId=3, m_error=ResponseError["
                             "m_errorCode=0, m_errorText=], m_attachment=Attachment[Null]]"));
}

// Checks that events without a record still decode, and pins the text of a filled one.
TEST(AttachmentRecordMessagesTest, Events)
{
    // An empty element is the null record in an event that is not null, without a failure record.
    LogCapture log;
    EXPECT_TRUE(expectDecoded<AttachmentChangedEvent>(makeArgs(QByteArray())).attachment().isNull());
    EXPECT_TRUE(expectDecoded<AttachmentCreatedEvent>(makeArgs(QByteArray())).attachment().isNull());
    // Accepting the null record must be silent; a critical line here would mean that the empty
    // element had been passed off as a decoding failure.
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();

    // The checksum is two raw bytes with a small first one, so the text has to print 01ab and not
    // 1ab. The different times 1000 and 2000 show which field is which.
    const Attachment changed(42, 70, 7, AttachmentState::UploadFromClientToServerInProgress, QStringLiteral("a.txt"), 5,
                             QByteArray("\x01\xab", 2), AttachmentProperties(true), 1000, 2000);
    const auto event = expectDecoded<AttachmentChangedEvent>(makeArgs(AttachmentSerializer::toByteArray(changed)));
    EXPECT_EQ(event.attachment().attachmentState(), AttachmentState::UploadFromClientToServerInProgress);
    EXPECT_TRUE(event.attachment().properties().hasThumbnail());
    EXPECT_EQ(event.toString(),
              QStringLiteral("AttachmentChangedEvent[m_attachment=Attachment[m_attachmentId=42, m_textMessageId=70, "
                             "m_roomId=7, m_attachmentState.name()=UploadFromClientToServerInProgress, "
                             "m_fileName=a.txt, m_fileSize=5, QString(m_fileChecksum.toHex())=01ab, "
                             "m_properties=AttachmentProperties[m_hasThumbnail=true], m_createdUtcMillis=1000, "
                             "m_lastModifiedUtcMillis=2000]]"));
    EXPECT_EQ(AttachmentCreatedEvent().toString(), QStringLiteral("AttachmentCreatedEvent[Null]"));
    // An event answers no request, so its list starts directly with the attachment id, without an
    // Int32 in front.
    EXPECT_EQ(AttachmentDeletedEvent(42).toArgs().toByteArray(), makeArgs(I64{42}).toByteArray());
    EXPECT_EQ(AttachmentDeletedEvent(42).toString(), QStringLiteral("AttachmentDeletedEvent[m_attachmentId=42]"));
}

// Pins the texts of the update requests, the numeric form of the state, and which requests have a
// response that can carry an error.
TEST(AttachmentRecordMessagesTest, UpdateRequests)
{
    // Three of the requests print no request id.
    EXPECT_EQ(DeleteAttachmentRequest(7, 42).toString(), QStringLiteral("DeleteAttachmentRequest[m_attachmentId=42]"));
    EXPECT_EQ(RenameAttachmentRequest(7, 42, QStringLiteral("b.txt")).toString(),
              QStringLiteral("RenameAttachmentRequest[m_attachmentId=42, m_attachmentFileName=b.txt]"));
    EXPECT_EQ(MoveAttachmentToAnotherTextMessageRequest(7, 42, 43).toString(),
              QStringLiteral("MoveAttachmentToAnotherTextMessageRequest[m_attachmentIdToBeMoved=42, "
                             "m_textMessageIdToMoveInto=43]"));
    // The text shows the name of the state, while the wire carries its number.
    EXPECT_EQ(UpdateAttachmentStateRequest(7, 42, AttachmentState::ReadyForDownloadFromServerToClient).toString(),
              QStringLiteral("UpdateAttachmentStateRequest[requestId()=7, m_attachmentId=42, "
                             "m_attachmentState.name()=ReadyForDownloadFromServerToClient]"));
    // The length 2 is passed explicitly because the data begins with a zero byte, at which a
    // constructor that measures the string would stop. The hex text keeps that byte as 00.
    EXPECT_EQ(SetAttachmentFileChecksumRequest(7, 42, QByteArray("\x00\xff", 2)).toString(),
              QStringLiteral("SetAttachmentFileChecksumRequest[requestId()=7, m_attachmentId=42, "
                             "m_attachmentFileChecksum=00ff]"));
    EXPECT_EQ(SetAttachmentFileChecksumRequest().toString(), QStringLiteral("SetAttachmentFileChecksumRequest[Null]"));
    EXPECT_EQ(DeleteAttachmentResponse().toString(), QStringLiteral("DeleteAttachmentResponse[Null]"));

    // The state travels as Int8; a number outside AttachmentState refuses the request rather than becoming Initial.
    EXPECT_EQ(UpdateAttachmentStateRequest(1, 42, AttachmentState::ChecksumVerificationOnServerSideMismatch)
                  .toArgs()
                  .toByteArray(),
              makeArgs(I32{1}, I64{42}, I8{13}).toByteArray());
    // The valid numbers do not simply run up from 0: 0, 2 and 6 are refused although 13 is
    // accepted above. A new state therefore has to be known to the decoder before any peer sends
    // it.
    for (const qint8 number : {qint8(0), qint8(2), qint8(6), qint8(16), qint8(-1)})
        expectRefused<UpdateAttachmentStateRequest>(makeArgs(I32{1}, I64{42}, I8{number}));

    // An empty checksum is carried as it is.
    EXPECT_TRUE(expectDecoded<SetAttachmentFileChecksumRequest>(makeArgs(I32{1}, I64{42}, QByteArray()))
                    .attachmentFileChecksum()
                    .isEmpty());

    // A refused delete, rename, state or checksum request is answered with the error form of its response; a
    // refused create or move request with the server error event.
    const std::pair<std::shared_ptr<Request>, NetworkMessageType::Value> covered[] = {
        {std::make_shared<DeleteAttachmentRequest>(12, 42), NetworkMessageType::DeleteAttachmentResponse},
        {std::make_shared<RenameAttachmentRequest>(12, 42, QString()), NetworkMessageType::RenameAttachmentResponse},
        {std::make_shared<UpdateAttachmentStateRequest>(12, 42, AttachmentState::Initial),
         NetworkMessageType::UpdateAttachmentStateResponse},
        {std::make_shared<SetAttachmentFileChecksumRequest>(12, 42, QByteArray()),
         NetworkMessageType::SetAttachmentFileChecksumResponse}};
    // The requests are held through their base class, so the response type has to be found from
    // the request object at run time and not from its static type.
    for (const auto &[request, answer] : covered) {
        const auto response = Response::createErrorResponse(*request, kError);
        // The result can be empty, as the three calls at the end show, so the test stops here
        // before it is dereferenced.
        ASSERT_TRUE(response);
        EXPECT_EQ(response->type(), NetworkMessageType(answer));
        // The request id is copied from the refused request, which lets the sender match the error
        // to its call.
        EXPECT_EQ(response->requestId(), 12u);
        EXPECT_EQ(response->error(), kError);
    }
    // For these requests the result is empty, and the caller has to report the failure in another
    // way. The request for records by id belongs to this group too, as the last check shows.
    EXPECT_FALSE(Response::createErrorResponse(CreateAttachmentRequest(12, 7, 70, QString(), 0), kError));
    EXPECT_FALSE(Response::createErrorResponse(MoveAttachmentToAnotherTextMessageRequest(12, 42, 43), kError));
    EXPECT_FALSE(Response::createErrorResponse(AttachmentsRequest(12, {42}), kError));
}

} // namespace
