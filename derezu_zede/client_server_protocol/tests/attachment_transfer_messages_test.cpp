// The attachment transfer messages: chunked upload with its outcome, upload and checksum progress, the state of an
// unfinished upload, chunked download and thumbnails.
#include "append_attachment_chunk_error.h"
#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment_checksum_calculation_progress_broadcast.h"
#include "attachment_chunk_request.h"
#include "attachment_chunk_response.h"
#include "attachment_file_info_request.h"
#include "attachment_file_info_response.h"
#include "attachment_thumbnail_request.h"
#include "attachment_thumbnail_response.h"
#include "attachment_upload_progress_event.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "set_attachment_thumbnail_request.h"

#include <gtest/gtest.h>

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

using Outcome = AppendAttachmentChunkError;

// The length is passed explicitly and must match the literal: 8 signature bytes and the 10
// characters of " thumbnail" make 18. The debug text tests below expect this same 18, so a change
// to the image changes them too.
const QByteArray kThumbnailImage = QByteArray("\x89PNG\r\n\x1a\n thumbnail", 18);
const ResponseError kReadError(QStringLiteral("Cannot read file of attachmentId=7"));

// The serialized error of code 1, as a peer puts it into an error slot.
QByteArray errorBytes(const QString &text)
{
    // An error built from a text alone gets code 1, as the expected texts below show, while a
    // default ResponseError has code 0 and stands for success.
    return ResponseError(text).toByteArray();
}

// An outcome holding a number outside its table, as a stray stored byte would.
struct StrayOutcome : Outcome
{
    // The Unchecked tag selects a base constructor that keeps the number as it is.
    // Outcome::fromInt cannot produce such an object, because it turns a number outside the table
    // into UnknownError.
    explicit StrayOutcome(int value)
        : Outcome(Unchecked{}, value)
    {
    }
};


// Pairs extreme values with null-like ones for each message. Negative ids, an offset of -1 and
// lengths of 0 or the lowest int must come back unchanged, so a range check added to decoding
// would fail here.
TEST(AttachmentTransferMessagesTest, RoundTrip)
{
    // Zero bytes make the content sensitive to its length: code that handled it as a C string
    // would cut all 65536 bytes down to nothing.
    const QByteArray chunk(65536, '\0');
    // The three-byte chunk also starts with a zero byte, hence its explicit length of 3. Failed
    // responses are given empty content next to their error, since the content item is still part
    // of the list when there is nothing to send.
    expectRoundTrips(AppendAttachmentChunkRequest(kMaxRequestId, kMaxId, kMaxId, chunk),
                     AppendAttachmentChunkRequest(0, kMinId, -1, QByteArray()),
                     AppendAttachmentChunkRequest(1, 7, 1024000, QByteArray("\x00\xff\x7f", 3)),
                     AttachmentUploadProgressEvent(kMaxId, kMinId), AttachmentUploadProgressEvent(0, 0),
                     AttachmentChecksumCalculationProgressBroadcast(kMinId, kMaxId),
                     AttachmentChecksumCalculationProgressBroadcast(7, 0),
                     AttachmentChunkRequest(kMaxRequestId, kMaxId, kMinId, std::numeric_limits<int>::min()),
                     AttachmentChunkRequest(2, 7, 0, AttachmentChunkRequest::DefaultDataChunkLength),
                     AttachmentChunkRequest(3, 7, 2048000, 0),
                     AttachmentChunkResponse(kMaxRequestId, ResponseError(), kMaxId, kMinId, chunk),
                     AttachmentChunkResponse(4, kReadError, 7, 1024000, QByteArray()),
                     AttachmentFileInfoRequest(kMaxRequestId, kMinId), AttachmentFileInfoRequest(0, 0),
                     AttachmentFileInfoResponse(kMaxRequestId, kMaxId, true, kMaxId),
                     AttachmentFileInfoResponse(5, -1, false, 0), AttachmentThumbnailRequest(kMaxRequestId, kMaxId),
                     AttachmentThumbnailRequest(6, kMinId),
                     AttachmentThumbnailResponse(kMaxRequestId, ResponseError(), kMinId, kThumbnailImage),
                     AttachmentThumbnailResponse(7, ResponseError(QStringLiteral("No thumbnail.")), 7, QByteArray()),
                     SetAttachmentThumbnailRequest(kMaxRequestId, kMaxId, kThumbnailImage),
                     SetAttachmentThumbnailRequest(8, 7, QByteArray()),
                     SetAttachmentThumbnailResponse(9, ResponseError()),
                     SetAttachmentThumbnailResponse(kMaxRequestId, ResponseError(QStringLiteral("Access denied."))));
    // Numbers 0 to 6 are the whole outcome table, with 6 being UnknownError. A new outcome needs a
    // higher bound here, and the 7 used below as the first number outside the table has to move
    // with it.
    for (int number = 0; number <= 6; ++number)
        expectRoundTrip(AppendAttachmentChunkResponse(kMaxRequestId - number, kMaxId - number, Outcome::fromInt(number)));
    expectRoundTrip(AppendAttachmentChunkResponse(0, kMinId, Outcome::NoError));
}

// Most lists here are a valid one with a single thing wrong: an item missing, or an item of
// another type. Integer widths count as types, so an Int32 is refused where an Int64 belongs even
// if its value would fit.
TEST(AttachmentTransferMessagesTest, MalformedListsAreRefused)
{
    expectRefused<AppendAttachmentChunkRequest>(ArgList());
    expectRefused<AppendAttachmentChunkRequest>(makeArgs(I32{1}, I64{7}, I64{0}));
    expectRefused<AppendAttachmentChunkRequest>(makeArgs(I32{1}, I64{7}, I32{0}, QByteArray("x")));
    // A string literal is not packed as a ByteArray, so text is refused where content is expected.
    expectRefused<AppendAttachmentChunkRequest>(makeArgs(I32{1}, I64{7}, I64{0}, "chunk"));

    // The error slot must be there as a ByteArray, though its content is not used; an outcome of another type
    // than Int8 is refused.
    expectRefused<AppendAttachmentChunkResponse>(makeArgs(I32{1}, I64{7}));
    expectRefused<AppendAttachmentChunkResponse>(makeArgs(I32{1}, "", I64{7}, I8{0}));
    // The attachment id is required. Only the outcome behind it may be left out, which the next
    // test decodes as UnknownError.
    expectRefused<AppendAttachmentChunkResponse>(makeArgs(I32{1}, QByteArray()));
    expectRefused<AppendAttachmentChunkResponse>(makeArgs(I32{1}, QByteArray(), I64{7}, I32{0}));
    // A bool is a type of its own here and does not pass for a one-byte integer.
    expectRefused<AppendAttachmentChunkResponse>(makeArgs(I32{1}, QByteArray(), I64{7}, true));

    // The event and the broadcast answer no request and carry no request id, so their lists start
    // with the Int64 attachment id.
    expectRefused<AttachmentUploadProgressEvent>(ArgList());
    expectRefused<AttachmentUploadProgressEvent>(makeArgs(I64{7}));
    expectRefused<AttachmentUploadProgressEvent>(makeArgs(I64{7}, I32{100}));
    expectRefused<AttachmentChecksumCalculationProgressBroadcast>(makeArgs(I64{7}));
    expectRefused<AttachmentChecksumCalculationProgressBroadcast>(makeArgs(I32{7}, I64{100}));

    // A length that is there must be an Int32.
    expectRefused<AttachmentChunkRequest>(makeArgs(I32{1}, I64{7}));
    expectRefused<AttachmentChunkRequest>(makeArgs(I32{1}, I64{7}, I32{0}));
    // 4096 would fit an Int32, but a length of the wrong type refuses the message and does not
    // fall back to the default length.
    expectRefused<AttachmentChunkRequest>(makeArgs(I32{1}, I64{7}, I64{0}, I64{4096}));
    expectRefused<AttachmentChunkRequest>(makeArgs(I32{1}, I64{7}, I64{0}, QByteArray()));

    // The data item may be empty but not absent: the round trip above accepts an empty QByteArray
    // in the same place.
    expectRefused<AttachmentChunkResponse>(makeArgs(I32{1}, QByteArray(), I64{7}, I64{0}));
    // Without the error slot every later item moves up by one, so the Int64 attachment id stands
    // where a ByteArray is required.
    expectRefused<AttachmentChunkResponse>(makeArgs(I32{1}, I64{7}, I64{0}, QByteArray()));
    expectRefused<AttachmentChunkResponse>(makeArgs(I32{1}, QByteArray(), I64{7}, I32{0}, QByteArray()));

    expectRefused<AttachmentFileInfoRequest>(makeArgs(I32{1}));
    expectRefused<AttachmentFileInfoRequest>(makeArgs(I32{1}, I32{7}));
    expectRefused<AttachmentThumbnailRequest>(ArgList());
    // The request id travels as an Int32, so an Int64 in its place is refused although the
    // attachment id behind it is right.
    expectRefused<AttachmentThumbnailRequest>(makeArgs(I64{7}, I64{7}));

    // No error slot: an error ByteArray at position 1 is refused, and so is a size that is missing.
    expectRefused<AttachmentFileInfoResponse>(makeArgs(I32{1}, QByteArray(), I64{7}, true, I64{0}));
    expectRefused<AttachmentFileInfoResponse>(makeArgs(I32{1}, I64{7}, true));
    expectRefused<AttachmentFileInfoResponse>(makeArgs(I32{1}, I64{7}, I8{1}, I64{0}));

    expectRefused<AttachmentThumbnailResponse>(makeArgs(I32{1}, QByteArray(), I64{7}));
    expectRefused<AttachmentThumbnailResponse>(makeArgs(I32{1}, I64{7}, kThumbnailImage));

    expectRefused<SetAttachmentThumbnailRequest>(makeArgs(I32{1}, I64{7}));
    expectRefused<SetAttachmentThumbnailRequest>(makeArgs(I32{1}, I64{7}, "image"));
    // The error slot is required on success as well, where it is there but holds no error.
    expectRefused<SetAttachmentThumbnailResponse>(makeArgs(I32{1}));
    expectRefused<SetAttachmentThumbnailResponse>(makeArgs(I32{1}, "error"));
}

// Two cases lead to UnknownError and differ in the log: a missing outcome is accepted silently, a
// number outside the table is reported as critical.
TEST(AttachmentTransferMessagesTest, ChunkOutcomeNeverDefaultsToNoError)
{
    // A response without the outcome, as older servers send it, does not claim the chunk was stored.
    {
        // Each block has its own capture, so the log checks see only what its own decoding wrote.
        LogCapture log;
        const auto response = expectDecoded<AppendAttachmentChunkResponse>(makeArgs(I32{1}, QByteArray(), I64{7}));
        EXPECT_EQ(response.chunkError(), Outcome::UnknownError);
        EXPECT_EQ(response.attachmentId(), 7);
        // Three items came in and four go out: writing the response again adds the outcome as an
        // Int8, here UnknownError.
        EXPECT_EQ(response.toArgs().toByteArray(),
                  makeArgs(I32{1}, QByteArray(), I64{7}, I8{Outcome::UnknownError}).toByteArray());
        EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    }
    // An outcome outside the table is UnknownError, logged; the response stays valid.
    for (const qint8 number : {qint8(7), qint8(9), qint8(-1), qint8(127)}) {
        // The cast makes the trace show a number, since a qint8 would be printed as a character.
        SCOPED_TRACE(int(number));
        LogCapture log;
        const auto response =
            expectDecoded<AppendAttachmentChunkResponse>(makeArgs(I32{1}, QByteArray(), I64{7}, I8{number}));
        EXPECT_EQ(response.chunkError(), Outcome::UnknownError);
        // Both counts are needed: this one shows that nothing else critical was logged, the next
        // that the single entry names the number received.
        EXPECT_EQ(log.criticalCount(), 1) << log.text().toStdString();
        EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Unexpected value: ") + QString::number(number)), 1)
            << log.text().toStdString();
    }
    // The same for the value class itself; known numbers give themselves without a log.
    LogCapture log;
    EXPECT_EQ(Outcome::fromInt(0), Outcome::NoError);
    EXPECT_EQ(Outcome::fromInt(3), Outcome::WrongChunkOffsetError);
    // UnknownError is itself a table entry, so 6 must pass without the log entry that a stray
    // number causes.
    EXPECT_EQ(Outcome::fromInt(6), Outcome::UnknownError);
    EXPECT_TRUE(log.isEmpty());
    // fromInt has to check the full int before narrowing it. Cut to one byte, 300 would become 44,
    // and the log would name 44 instead of 300.
    EXPECT_EQ(Outcome::fromInt(300), Outcome::UnknownError);
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Unexpected value: 300")), 1);

    EXPECT_EQ(Outcome(Outcome::AttachmentNotFoundByAttachmentIdError).name(),
              QStringLiteral("AttachmentNotFoundByAttachmentIdError"));
    EXPECT_EQ(Outcome(Outcome::ChunkDataTooLongError).name(), QStringLiteral("ChunkDataTooLongError"));
    // name() does not replace a stray number: it returns the number as text and logs it. Its
    // message says "m_value", so the count below is not mixed up with the "Unexpected value:"
    // entry that fromInt(300) left in the same capture.
    EXPECT_EQ(StrayOutcome(9).name(), QStringLiteral("9"));
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Unexpected m_value:")), 1);
}

// This response tells failure through its outcome alone, so error() must stay at code 0 even when
// the slot holds a real error.
TEST(AttachmentTransferMessagesTest, ChunkResponseTakesNoErrorFromItsSlot)
{
    // Whatever arrives in the slot is ignored and the slot is written empty again.
    for (const QByteArray &slot : {errorBytes(QStringLiteral("Disk full.")), QByteArray("not an error")}) {
        LogCapture log;
        // The request id is unsigned but travels as an Int32, so -1 on the wire is 4294967295,
        // which is kMaxRequestId. The surplus string behind the outcome is ignored and is missing
        // when the response is written again.
        const auto response = expectDecoded<AppendAttachmentChunkResponse>(
            makeArgs(I32{-1}, slot, I64{7}, I8{Outcome::FileWriteError}, "surplus"));
        EXPECT_EQ(response.requestId(), kMaxRequestId);
        EXPECT_EQ(response.error().errorCode(), 0);
        EXPECT_EQ(response.chunkError(), Outcome::FileWriteError);
        EXPECT_EQ(response.toArgs().toByteArray(),
                  makeArgs(I32{-1}, QByteArray(), I64{7}, I8{Outcome::FileWriteError}).toByteArray());
        EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    }
    // Two different things print under similar labels: m_error is the unused ResponseError of the
    // base, m_error.name() is the chunk outcome.
    EXPECT_EQ(AppendAttachmentChunkResponse(5, 7, Outcome::WrongAttachmentStateError).toString(),
              QStringLiteral("AppendAttachmentChunkResponse[m_requestId=5, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_attachmentId=7, m_error.name()=WrongAttachmentStateError]"));
    // A default-constructed response prints NoError, unlike one decoded without an outcome, which
    // holds UnknownError.
    EXPECT_EQ(AppendAttachmentChunkResponse().toString(),
              QStringLiteral("AppendAttachmentChunkResponse[Null, m_attachmentId=0, m_error.name()=NoError]"));
}

TEST(AttachmentTransferMessagesTest, ChunkRequestLength)
{
    // Without a length the request asks for the default, and is written with it.
    const auto byDefault = expectDecoded<AttachmentChunkRequest>(makeArgs(I32{1}, I64{7}, I64{2048000}));
    // The number is written out instead of using DefaultDataChunkLength, so a change of that
    // constant, which changes what a request without a length means, fails here.
    EXPECT_EQ(byDefault.dataChunkLength(), 1024000);
    EXPECT_EQ(byDefault.toArgs().toByteArray(),
              makeArgs(I32{1}, I64{7}, I64{2048000}, I32{1024000}).toByteArray());
    EXPECT_EQ(byDefault.toString(), QStringLiteral("AttachmentChunkRequest[requestId()=1, m_attachmentId=7, "
                                                   "m_dataChunkOffset=2048000, m_dataChunkLength=1024000]"));

    // A fourth item of type Int32 replaces the default. The two items after it are ignored and
    // dropped on writing, so a longer list from a peer still decodes.
    const auto named =
        expectDecoded<AttachmentChunkRequest>(makeArgs(I32{1}, I64{7}, I64{0}, I32{4096}, I64{99}, "surplus"));
    EXPECT_EQ(named.dataChunkLength(), 4096);
    EXPECT_EQ(named.toArgs().toByteArray(), makeArgs(I32{1}, I64{7}, I64{0}, I32{4096}).toByteArray());
}

TEST(AttachmentTransferMessagesTest, ContentPrintsByItsSizeOnly)
{
    // Printing the size keeps up to megabytes of file content out of a log line; here 65536 bytes
    // appear as one number.
    const QByteArray chunk(65536, 'c');
    EXPECT_EQ(AppendAttachmentChunkRequest(3, 7, 131072, chunk).toString(),
              QStringLiteral("AppendAttachmentChunkRequest[requestId()=3, m_attachmentId=7, m_chunkOffset=131072, "
                             "m_chunkData.size()=65536]"));
    EXPECT_EQ(AttachmentChunkResponse(4, kReadError, 7, 0, QByteArray()).toString(),
              QStringLiteral("AttachmentChunkResponse[m_requestId=4, m_error=ResponseError[m_errorCode=1, "
                             "m_errorText=Cannot read file of attachmentId=7], m_attachmentId=7, m_offset=0, "
                             "m_data.size()=0]"));
    // The largest request id must print as unsigned 4294967295, although it is sent as an Int32 of
    // -1.
    EXPECT_EQ(AttachmentThumbnailResponse(kMaxRequestId, ResponseError(), 7, kThumbnailImage).toString(),
              QStringLiteral("AttachmentThumbnailResponse[m_requestId=4294967295, m_error=ResponseError["
                             "m_errorCode=0, m_errorText=], m_attachmentId=7, m_thumbnailImageData.length()=18]"));
    EXPECT_EQ(SetAttachmentThumbnailRequest(8, 7, kThumbnailImage).toString(),
              QStringLiteral("SetAttachmentThumbnailRequest[requestId()=8, m_attachmentId=7, "
                             "m_thumbnailImageData.length()=18]"));
    // An m_error is printed although this message has no error slot in its list. It comes from the
    // response base and stays at code 0.
    EXPECT_EQ(AttachmentFileInfoResponse(9, 7, true, 1048576).toString(),
              QStringLiteral("AttachmentFileInfoResponse[m_requestId=9, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_attachmentId=7, m_isFileExistOnServer=true, "
                             "m_uploadedPartSize=1048576]"));
    EXPECT_EQ(AttachmentChecksumCalculationProgressBroadcast(7, 500).toString(),
              QStringLiteral("AttachmentChecksumCalculationProgressBroadcast[m_attachmentId=7, "
                             "m_numberOfBytesDone=500]"));

    // Null objects: the requests and events print [Null]; the responses print their fields' null values.
    EXPECT_EQ(SetAttachmentThumbnailRequest().toString(), QStringLiteral("SetAttachmentThumbnailRequest[Null]"));
    EXPECT_EQ(AttachmentUploadProgressEvent().toString(), QStringLiteral("AttachmentUploadProgressEvent[Null]"));
    EXPECT_EQ(AttachmentChunkResponse().toString(),
              QStringLiteral("AttachmentChunkResponse[Null, m_attachmentId=0, m_offset=0, m_data.size()=0]"));
    // This response is built from a request id and an error only, so it has no field of its own to
    // print after Null.
    EXPECT_EQ(SetAttachmentThumbnailResponse().toString(), QStringLiteral("SetAttachmentThumbnailResponse[Null]"));
}

TEST(AttachmentTransferMessagesTest, RefusedThumbnailIsAnsweredWithTheErrorForm)
{
    // The factory picks the response type that belongs to the request and copies the request id,
    // 12 here, by which the sender can match the answer.
    const auto response = Response::createErrorResponse(SetAttachmentThumbnailRequest(12, 7, kThumbnailImage),
                                                        ResponseError(QStringLiteral("Permission denied.")));
    // An assertion that stops the test, because the factory can return null and the pointer is
    // dereferenced next.
    ASSERT_TRUE(response);
    EXPECT_EQ(response->type(), NetworkMessageType(NetworkMessageType::SetAttachmentThumbnailResponse));
    EXPECT_EQ(response->requestId(), 12u);
    EXPECT_EQ(response->error().errorText(), QStringLiteral("Permission denied."));

    // A refused chunk is told in the chunk response's outcome by request handling, not by an error form.
    EXPECT_FALSE(Response::createErrorResponse(AppendAttachmentChunkRequest(13, 7, 0, kThumbnailImage),
                                               ResponseError(QStringLiteral("x"))));
}

} // namespace
