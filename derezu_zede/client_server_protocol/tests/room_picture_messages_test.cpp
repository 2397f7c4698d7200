// The room picture messages: the checksum over the requester's room pictures, single pictures with their status,
// setting a picture and the change event.
#include "log_capture.h"
#include "message_test_support.h"
#include "room_picture_changed_event.h"
#include "room_picture_request.h"
#include "room_picture_response.h"
#include "room_picture_serializer.h"
#include "room_pictures_checksum_request.h"
#include "room_pictures_checksum_response.h"
#include "set_room_picture_request.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;
using client_server_protocol_impl::RoomPictureSerializer;
using Status = RoomPictureResponse::Status;

namespace {

// Checks how room picture messages travel as typed argument lists. Well-formed values go out and
// come back through expectRoundTrips, while short or wrongly typed lists must be refused. The
// later tests decode hand-built lists and compare accessors, re-encoded bytes and debug text. A
// picture is nested: RoomPictureSerializer turns it into bytes, and those bytes form one element
// of the message list. The tests keep three states apart: a picture with data, a removal without
// data, and the null picture that travels as empty bytes.
const QByteArray kRoomImage = QByteArray("\x89PNG\r\n\x1a\n image", 14);

// The two times differ by 999 ms, so code that swapped creation and last modification would show
// up in the accessor and text checks.
RoomPicture makeRoomPicture(qint64 roomId)
{
    return RoomPicture(roomId, kRoomImage, {}, 1700000000000, 1700000000999);
}

// The picture that announces a removal: not null, without data, both times 0.
RoomPicture makeRemovedRoomPicture(qint64 roomId)
{
    return RoomPicture(roomId, QByteArray(), {}, 0, 0);
}


TEST(RoomPictureMessagesTest, RoundTrip)
{
    // Each class appears with ordinary or empty values as well as with extreme ids. The response
    // appears in its three statuses, and CreatedOrUpdated is also paired with a removal, because a
    // removed picture is not the same as StatusNotFound.
    expectRoundTrips(
        RoomPicturesChecksumRequest(kMaxRequestId), RoomPicturesChecksumRequest(0),
        RoomPicturesChecksumResponse(1, QByteArray()), RoomPicturesChecksumResponse(kMaxRequestId, sha1("a")),
        RoomPictureRequest(kMaxRequestId, kMinId, kMaxId), RoomPictureRequest(2, 9, 0),
        RoomPictureResponse(3, Status::CreatedOrUpdated, 9, makeRoomPicture(9)),
        RoomPictureResponse(kMaxRequestId, Status::CreatedOrUpdated, kMaxId, makeRemovedRoomPicture(kMaxId)),
        RoomPictureResponse(4, Status::StatusNotFound, 9, RoomPicture()),
        RoomPictureResponse(5, Status::StatusNotModified, kMinId, RoomPicture()),
        RoomPictureChangedEvent(makeRoomPicture(kMinId)), RoomPictureChangedEvent(makeRemovedRoomPicture(9)),
        RoomPictureChangedEvent(RoomPicture()), SetRoomPictureRequest(kMaxRequestId, 9, kRoomImage, {}),
        SetRoomPictureRequest(6, kMinId, QByteArray(), {}), SetRoomPictureResponse(7, ResponseError()),
        SetRoomPictureResponse(kMaxRequestId, ResponseError(QStringLiteral("Room not found by roomId=9"))));
}

TEST(RoomPictureMessagesTest, MalformedListsAreRefused)
{
    expectRefused<RoomPicturesChecksumRequest>(ArgList());
    // The request id is a 32-bit element; the same number sent as 64 bits does not count as an id.
    expectRefused<RoomPicturesChecksumRequest>(makeArgs(I64{1}));
    expectRefused<RoomPicturesChecksumResponse>(makeArgs(I32{1}));
    expectRefused<RoomPicturesChecksumResponse>(makeArgs(I32{1}, "checksum"));

    expectRefused<RoomPictureRequest>(makeArgs(I32{1}, I64{9}));
    // The last-modified time must be 64 bits wide even when it is 0. Real values such as
    // 1700000000000 do not fit into 32 bits.
    expectRefused<RoomPictureRequest>(makeArgs(I32{1}, I64{9}, I32{0}));

    expectRefused<RoomPictureResponse>(makeArgs(I32{1}, I8{2}, I64{9}));
    // The status is an 8-bit element, so a correct value 2 is still refused when it arrives as 32
    // bits.
    expectRefused<RoomPictureResponse>(makeArgs(I32{1}, I32{2}, I64{9}, QByteArray()));
    // A status outside the table is refused rather than read as StatusNotModified.
    expectRefused<RoomPictureResponse>(makeArgs(I32{1}, I8{5}, I64{9}, QByteArray()));
    // The status element is signed, so the range check has to hold below zero as well as above the
    // table.
    expectRefused<RoomPictureResponse>(makeArgs(I32{1}, I8{-1}, I64{9}, QByteArray()));

    expectRefused<RoomPictureChangedEvent>(ArgList());
    expectRefused<RoomPictureChangedEvent>(makeArgs(I64{9}));

    expectRefused<SetRoomPictureRequest>(makeArgs(I32{1}, I64{9}, kRoomImage));
    // Text is no substitute for bytes: "properties" is refused here, while the byte array "props"
    // is accepted in the SetRoomPictureRequest test.
    expectRefused<SetRoomPictureRequest>(makeArgs(I32{1}, I64{9}, kRoomImage, "properties"));
    expectRefused<SetRoomPictureResponse>(makeArgs(I32{1}));

    // Picture bytes that are no picture: the serializer says why, then the message logs its failure record.
    const QByteArray bytes = RoomPictureSerializer::toByteArray(makeRoomPicture(9));
    // One sample is a genuine serialized picture that has lost its last nine bytes, the other was
    // never a serialized list. Truncation and foreign content must both end in a refusal, not in a
    // half-filled picture.
    for (const QByteArray &wrong : {bytes.left(bytes.size() - 9), QByteArray("not a list")}) {
        // Id, status 2 and room id are valid here, which leaves the picture bytes as the sole
        // reason for refusal.
        expectRefusedBySerializer<RoomPictureResponse>(makeArgs(I32{1}, I8{2}, I64{9}, wrong));
        expectRefusedBySerializer<RoomPictureChangedEvent>(makeArgs(wrong));
    }
}

TEST(RoomPictureMessagesTest, PictureResponse)
{
    // The statuses without a picture carry an empty element, the null picture.
    const auto notFound = expectDecoded<RoomPictureResponse>(makeArgs(I32{1}, I8{0}, I64{9}, QByteArray()));
    EXPECT_EQ(notFound.status(), Status::StatusNotFound);
    EXPECT_TRUE(notFound.roomPicture().isNull());

    const auto sent = expectDecoded<RoomPictureResponse>(
        makeArgs(I32{2}, I8{2}, I64{9}, RoomPictureSerializer::toByteArray(makeRoomPicture(9))));
    // The image is 14 bytes long: the 8-byte PNG signature plus " image". It contains bytes that
    // are not text, so it must come through unchanged as binary.
    EXPECT_EQ(sent.roomPicture().imageData(), kRoomImage);
    EXPECT_EQ(sent.roomPicture().createdUtcMillis(), 1700000000000);
    // The list holds only id, status, room id and picture, yet the text also shows m_error with
    // code 0: the error is not taken from this list. The image appears by size only, 14, which
    // keeps its bytes out of the text.
    EXPECT_EQ(sent.toString(),
              QStringLiteral("RoomPictureResponse[m_requestId=2, m_error=ResponseError[m_errorCode=0, m_errorText=], "
                             "m_status=CreatedOrUpdated, m_roomId=9, m_roomPicture=RoomPicture[m_roomId=9, "
                             "m_imageData.size()=14, m_properties=RoomPictureProperties[], "
                             "m_createdUtcMillis=1700000000000, m_lastModifiedUtcMillis=1700000000999]]"));
    // A null response prints its marker and still goes on with the fields, so the defaults show:
    // StatusNotModified, room id -1 and a null picture.
    EXPECT_EQ(RoomPictureResponse().toString(),
              QStringLiteral("RoomPictureResponse[Null, m_status=StatusNotModified, m_roomId=-1, "
                             "m_roomPicture=RoomPicture[Null]]"));

    LogCapture log;
    EXPECT_EQ(Status::fromInt(5), Status::StatusNotModified);
    // fromInt itself does not refuse: for 5 it logs one critical line and falls back to
    // StatusNotModified. Message reading therefore cannot rely on its return value to detect a bad
    // status.
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Unexpected statusValue:")), 1);
}

TEST(RoomPictureMessagesTest, RequestsAndChecksum)
{
    EXPECT_EQ(RoomPictureRequest(4, 9, 1700000000999).toString(),
              QStringLiteral("RoomPictureRequest[requestId()=4, roomId()=9, "
                             "roomPictureLastModifiedUtcMillis()=1700000000999]"));
    // -1 marks the absent room id, since 0 could be mistaken for a value that was sent.
    EXPECT_EQ(RoomPictureRequest().roomId(), -1);
    EXPECT_EQ(RoomPictureRequest().toString(), QStringLiteral("RoomPictureRequest[Null]"));
    EXPECT_EQ(RoomPicturesChecksumRequest(4).toString(), QStringLiteral("RoomPicturesChecksumRequest[requestId()=4]"));

    // A SHA-1 prints as its 40 hexadecimal digits.
    EXPECT_EQ(RoomPicturesChecksumResponse(5, sha1("a")).toString(),
              QStringLiteral("RoomPicturesChecksumResponse[m_requestId=5, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_roomPicturesChecksum=86f7e437faa5a7fce15d1ddcb9eaeaea377667b8]"));
}

TEST(RoomPictureMessagesTest, SetRoomPictureRequest)
{
    // Whatever properties arrive read as the one empty record and are written empty again.
    const auto request = expectDecoded<SetRoomPictureRequest>(makeArgs(I32{1}, I64{9}, kRoomImage, QByteArray("props")));
    EXPECT_EQ(request.roomId(), 9);
    EXPECT_EQ(request.roomPictureData(), kRoomImage);
    // Decoding and encoding is not byte-identical for this message: the five bytes "props" become
    // an empty element, while the other elements stay as received.
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, I64{9}, kRoomImage, QByteArray()).toByteArray());
    EXPECT_EQ(request.toString(),
              QStringLiteral("SetRoomPictureRequest[requestId()=1, roomId()=9, roomPictureData().size()=14, "
                             "roomPictureProperties()=RoomPictureProperties[]]"));
    EXPECT_EQ(SetRoomPictureRequest().roomId(), -1);

    // Refused requests of this type are answered with a server error event, not with this response.
    EXPECT_FALSE(Response::createErrorResponse(request, ResponseError(QStringLiteral("Permission denied."))));
    EXPECT_FALSE(Response::createErrorResponse(RoomPictureRequest(1, 9, 0), ResponseError(QStringLiteral("x"))));
}

TEST(RoomPictureMessagesTest, PictureChangedEvent)
{
    // After a removal the event carries a picture that is not null.
    const auto removal =
        expectDecoded<RoomPictureChangedEvent>(makeArgs(RoomPictureSerializer::toByteArray(makeRemovedRoomPicture(9))));
    // A receiver must recognise a removal by the empty image data. isNull() is false here, and the
    // room id is still needed to know which room lost its picture.
    EXPECT_FALSE(removal.roomPicture().isNull());
    EXPECT_EQ(removal.roomPicture().roomId(), 9);
    EXPECT_TRUE(removal.roomPicture().imageData().isEmpty());
    EXPECT_EQ(
        removal.toString(),
        QStringLiteral("RoomPictureChangedEvent[m_roomPicture=RoomPicture[m_roomId=9, m_imageData.size()=0, "
                       "m_properties=RoomPictureProperties[], m_createdUtcMillis=0, m_lastModifiedUtcMillis=0]]"));

    // An empty element decodes without a refusal but yields the null picture, which names no room.
    // That is different from the removal above, whose serialized bytes are not empty.
    EXPECT_TRUE(expectDecoded<RoomPictureChangedEvent>(makeArgs(QByteArray())).roomPicture().isNull());
    EXPECT_EQ(RoomPictureChangedEvent().toString(), QStringLiteral("RoomPictureChangedEvent[Null]"));
}

} // namespace
