// The user picture messages: checksums, single pictures, picture changes, thumbnails and the change event.
#include "log_capture.h"
#include "message_test_support.h"
#include "room_picture_serializer.h"
#include "set_user_picture_request.h"
#include "user_picture_changed_event.h"
#include "user_picture_request.h"
#include "user_picture_response.h"
#include "user_pictures_checksum_request.h"
#include "user_pictures_checksum_response.h"
#include "user_thumbnails_request.h"
#include "user_thumbnails_response.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <limits>
#include <memory>

using namespace client_server_protocol;
using namespace message_test_support;
using client_server_protocol_impl::RoomPictureSerializer;
using Status = UserPictureResponse::Status;

namespace {

const QByteArray kUserImage = QByteArray("\xff\xd8\xff\xe0 jpeg", 9);

UserPicture makeUserPicture(qint64 userId)
{
    return UserPicture(userId, kUserImage, {}, 1700000000000, 1700000000999);
}

// The picture that announces a removal: not null, without data, both times 0.
UserPicture makeRemovedUserPicture(qint64 userId)
{
    return UserPicture(userId, QByteArray(), {}, 0, 0);
}


TEST(UserPictureMessagesTest, RoundTrip)
{
    const QMap<qint64, QByteArray> thumbnails{{kMaxId, kUserImage}, {-4, QByteArray()}, {3, QByteArray(5000, 'j')}};
    expectRoundTrips(UserPicturesChecksumRequest(kMaxRequestId), UserPicturesChecksumRequest(0),
                     UserPicturesChecksumResponse(1, QByteArray(), QByteArray()),
                     UserPicturesChecksumResponse(kMaxRequestId, sha1("a"), sha1(QByteArray())),
                     UserPictureRequest(kMaxRequestId, kMinId, kMaxId), UserPictureRequest(2, 7, 0),
                     UserPictureResponse(3, Status::CreatedOrUpdated, 7, makeUserPicture(7)),
                     UserPictureResponse(kMaxRequestId, Status::CreatedOrUpdated, kMaxId, makeRemovedUserPicture(kMaxId)),
                     UserPictureResponse(4, Status::StatusNotFound, 7, UserPicture()),
                     UserPictureResponse(5, Status::StatusNotModified, kMinId, UserPicture()),
                     SetUserPictureRequest(kMaxRequestId, 9, kUserImage, {}), SetUserPictureRequest(6, kMinId, {}, {}),
                     SetUserPictureResponse(7, ResponseError()),
                     SetUserPictureResponse(kMaxRequestId, ResponseError(QStringLiteral("User not found by userId=9"))),
                     UserThumbnailsRequest(0, {5}), UserThumbnailsRequest(kMaxRequestId, {}),
                     UserThumbnailsRequest(8, {kMaxId, kMinId, 0}), UserThumbnailsResponse(9, {}),
                     UserThumbnailsResponse(kMaxRequestId, thumbnails), UserPictureChangedEvent(makeUserPicture(kMinId)),
                     UserPictureChangedEvent(makeRemovedUserPicture(3)), UserPictureChangedEvent(UserPicture()));
}

TEST(UserPictureMessagesTest, MalformedListsAreRefused)
{
    const QByteArray image = RoomPictureSerializer::toByteArray(makeUserPicture(7));
    const QByteArray cutImage = image.left(image.size() - 9);

    expectRefused<UserPicturesChecksumRequest>(ArgList());
    expectRefused<UserPicturesChecksumRequest>(makeArgs(I64{1}));

    // One element is too few; a third element must be the second checksum.
    expectRefused<UserPicturesChecksumResponse>(makeArgs(I32{1}));
    expectRefused<UserPicturesChecksumResponse>(makeArgs(I32{1}, "checksum"));
    expectRefused<UserPicturesChecksumResponse>(makeArgs(I32{1}, sha1("a"), I32{2}));

    expectRefused<UserPictureRequest>(makeArgs(I32{1}, I64{7}));
    expectRefused<UserPictureRequest>(makeArgs(I32{1}, I64{7}, I32{0}));

    expectRefused<UserPictureResponse>(makeArgs(I32{1}, I8{2}, I64{7}));
    expectRefused<UserPictureResponse>(makeArgs(I32{1}, I32{2}, I64{7}, image));
    // A status outside the table is refused rather than read as StatusNotModified.
    expectRefused<UserPictureResponse>(makeArgs(I32{1}, I8{5}, I64{7}, QByteArray()));
    expectRefused<UserPictureResponse>(makeArgs(I32{1}, I8{-1}, I64{7}, QByteArray()));

    expectRefused<SetUserPictureRequest>(makeArgs(I32{1}, I64{7}, kUserImage));
    expectRefused<SetUserPictureRequest>(makeArgs(I32{1}, I64{7}, kUserImage, "properties"));
    expectRefused<SetUserPictureResponse>(makeArgs(I32{1}));

    expectRefused<UserThumbnailsRequest>(makeArgs(I32{1}));
    expectRefused<UserThumbnailsRequest>(makeArgs(I32{1}, QList<qint16>{5}));

    // A pair short of the count, a key of another type, a missing count.
    expectRefused<UserThumbnailsResponse>(makeArgs(I32{1}, I32{2}, I64{3}, kUserImage));
    expectRefused<UserThumbnailsResponse>(makeArgs(I32{1}, I32{2}, I64{3}, kUserImage, I64{4}));
    expectRefused<UserThumbnailsResponse>(makeArgs(I32{1}, I32{1}, I32{3}, kUserImage));
    expectRefused<UserThumbnailsResponse>(makeArgs(I32{1}));

    expectRefused<UserPictureChangedEvent>(ArgList());
    expectRefused<UserPictureChangedEvent>(makeArgs(I64{7}));

    // Picture bytes that are no picture: the serializer says why, then the message logs its failure record.
    for (const QByteArray &bytes : {cutImage, QByteArray("not a list")}) {
        LogCapture log;
        EXPECT_TRUE(UserPictureResponse::fromArgs(makeArgs(I32{1}, I8{2}, I64{7}, bytes)).isNull());
        EXPECT_TRUE(UserPictureChangedEvent::fromArgs(makeArgs(bytes)).isNull());
        EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong args:")), 2) << log.text().toStdString();
    }
}

TEST(UserPictureMessagesTest, ChecksumResponseOfAnOlderPeer)
{
    const auto response = expectDecoded<UserPicturesChecksumResponse>(makeArgs(I32{1}, sha1("a")));
    EXPECT_EQ(response.byMutualRoomsUserPicturesChecksum(), sha1("a"));
    EXPECT_TRUE(response.allUserPicturesChecksum().isEmpty());
    EXPECT_EQ(response.toArgs().toByteArray(), makeArgs(I32{1}, sha1("a"), QByteArray()).toByteArray());
    EXPECT_EQ(response.toString(),
              QStringLiteral("UserPicturesChecksumResponse[m_requestId=1, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_byMutualRoomsUserPicturesChecksum=")
                  + QString::fromLatin1(sha1("a").toHex()) + QStringLiteral(", m_allUserPicturesChecksum=]"));
}

TEST(UserPictureMessagesTest, PictureResponse)
{
    // An empty picture element is the null picture, which the statuses without a picture carry.
    const auto notModified = expectDecoded<UserPictureResponse>(makeArgs(I32{1}, I8{1}, I64{7}, QByteArray()));
    EXPECT_EQ(notModified.status(), Status::StatusNotModified);
    EXPECT_TRUE(notModified.userPicture().isNull());

    const auto sent = expectDecoded<UserPictureResponse>(
        makeArgs(I32{2}, I8{2}, I64{7}, RoomPictureSerializer::toByteArray(makeUserPicture(7))));
    EXPECT_EQ(sent.userPicture().imageData(), kUserImage);
    EXPECT_EQ(sent.userPicture().lastModifiedUtcMillis(), 1700000000999);
    EXPECT_EQ(sent.toString(),
              QStringLiteral("UserPictureResponse[m_requestId=2, m_error=ResponseError["
                             "m_errorCode=0, m_errorText=], displayName(m_status)=CreatedOrUpdated, "
                             "m_userId=7, m_userPicture=UserPicture[m_userId=7, "
                             "m_imageData.length()=9, m_properties=UserPictureProperties[], "
                             "m_createdUtcMillis=1700000000000, "
                             "m_lastModifiedUtcMillis=1700000000999]]"));
    EXPECT_EQ(UserPictureResponse().toString(),
              QStringLiteral("UserPictureResponse[Null, displayName(m_status)=StatusNotModified, m_userId=0, "
                             "m_userPicture=UserPicture[Null]]"));

    EXPECT_EQ(UserPictureResponse::displayName(Status::StatusNotFound), QStringLiteral("StatusNotFound"));
    LogCapture log;
    EXPECT_EQ(UserPictureResponse::castToStatus(2), Status::CreatedOrUpdated);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(UserPictureResponse::castToStatus(5), Status::StatusNotModified);
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Unexpected statusValue:")), 1);
}

TEST(UserPictureMessagesTest, SetUserPictureRequest)
{
    // Whatever properties arrive read as the one empty record and are written empty again.
    const auto request = expectDecoded<SetUserPictureRequest>(makeArgs(I32{1}, I64{9}, kUserImage, QByteArray("props")));
    EXPECT_EQ(request.userId(), 9);
    EXPECT_EQ(request.userPictureData(), kUserImage);
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, I64{9}, kUserImage, QByteArray()).toByteArray());
    EXPECT_EQ(request.toString(),
              QStringLiteral("SetUserPictureRequest[m_userId=9, m_userPictureData.size()=9, "
                             "m_userPictureProperties=UserPictureProperties[]]"));

    // Empty data asks for the removal.
    EXPECT_TRUE(expectDecoded<SetUserPictureRequest>(makeArgs(I32{1}, I64{9}, QByteArray(), QByteArray()))
                    .userPictureData()
                    .isEmpty());

    // A refused request is answered with the error form of its response.
    const auto response = Response::createErrorResponse(SetUserPictureRequest(12, 9, kUserImage, {}),
                                                        ResponseError(QStringLiteral("Permission denied.")));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->type(), NetworkMessageType(NetworkMessageType::SetUserPictureResponse));
    EXPECT_EQ(response->requestId(), 12u);
    EXPECT_EQ(response->error().errorText(), QStringLiteral("Permission denied."));
}

TEST(UserPictureMessagesTest, Thumbnails)
{
    const auto request = expectDecoded<UserThumbnailsRequest>(makeArgs(I32{1}, QList<qint64>{5, 3, 5}));
    EXPECT_EQ(request.userIds().values(), (QList<qint64>{3, 5}));
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, QList<qint64>{3, 5}).toByteArray());
    EXPECT_EQ(request.toString(), QStringLiteral("UserThumbnailsRequest[m_userIds.size()=2]"));

    // No pairs for a count of 0 or less; what follows the pairs is ignored.
    for (const qint32 count : {0, -3}) {
        const auto response = expectDecoded<UserThumbnailsResponse>(makeArgs(I32{1}, I32{count}, I64{3}, kUserImage));
        EXPECT_TRUE(response.userThumbnails().isEmpty());
    }

    // The later pair of a user wins; the pairs are written by ascending user id.
    const auto response = expectDecoded<UserThumbnailsResponse>(makeArgs(
        I32{2}, I32{3}, I64{5}, QByteArray("old"), I64{-1}, QByteArray(), I64{5}, QByteArray("new"), "surplus"));
    EXPECT_EQ(response.userThumbnails(), (QMap<qint64, QByteArray>{{-1, QByteArray()}, {5, QByteArray("new")}}));
    EXPECT_EQ(response.toArgs().toByteArray(),
              makeArgs(I32{2}, I32{2}, I64{-1}, QByteArray(), I64{5}, QByteArray("new")).toByteArray());
    EXPECT_EQ(response.toString(),
              QStringLiteral("UserThumbnailsResponse[m_requestId=2, m_error=ResponseError["
                             "m_errorCode=0, m_errorText=], m_userThumbnails.count()=2]"));
}

TEST(UserPictureMessagesTest, PictureChangedEvent)
{
    // After a removal the event carries a picture that is not null.
    const auto removal =
        expectDecoded<UserPictureChangedEvent>(makeArgs(RoomPictureSerializer::toByteArray(makeRemovedUserPicture(3))));
    EXPECT_FALSE(removal.userPicture().isNull());
    EXPECT_EQ(removal.userPicture().userId(), 3);
    EXPECT_TRUE(removal.userPicture().imageData().isEmpty());
    EXPECT_EQ(removal.toString(),
              QStringLiteral("UserPictureChangedEvent[m_userPicture=UserPicture[m_userId=3, "
                             "m_imageData.length()=0, m_properties=UserPictureProperties[], "
                             "m_createdUtcMillis=0, m_lastModifiedUtcMillis=0]]"));

    const auto empty = expectDecoded<UserPictureChangedEvent>(makeArgs(QByteArray()));
    EXPECT_TRUE(empty.userPicture().isNull());
    EXPECT_EQ(UserPictureChangedEvent().toString(), QStringLiteral("UserPictureChangedEvent[Null]"));
}

TEST(UserPictureMessagesTest, PictureDataIsNeverCompressed)
{
    const QByteArray repetitive(4000, 'p');
    const QByteArray mark = QByteArray::fromHex("007F");
    const std::unique_ptr<NetworkMessage> pictureMessages[] = {
        std::make_unique<UserPictureResponse>(1, Status::CreatedOrUpdated, 7, UserPicture(7, repetitive, {}, 1, 2)),
        std::make_unique<UserPictureChangedEvent>(UserPicture(7, repetitive, {}, 1, 2)),
        std::make_unique<SetUserPictureRequest>(1, 7, repetitive, UserPictureProperties()),
        std::make_unique<UserThumbnailsResponse>(1, QMap<qint64, QByteArray>{{7, repetitive}}),
    };
    for (const auto &message : pictureMessages)
        EXPECT_FALSE(message->toByteArray(true).startsWith(mark)) << message->toString().toStdString();
    EXPECT_TRUE(UserPicturesChecksumResponse(1, repetitive, repetitive).toByteArray(true).startsWith(mark));
}

} // namespace
