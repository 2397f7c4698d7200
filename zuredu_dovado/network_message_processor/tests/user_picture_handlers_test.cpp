/*
 * Exercises storing, serving and summarising user pictures, and the user records sent along with
 * them. Most requests travel through a logged-in client, while pictures too big for a frame are
 * given straight to the handler. Stored state is then read back from the picture engine, whose
 * last-modified time decides both whether a client's copy is current and what the checksums
 * contain. Several tests send requests without waiting for the answers, to pin down ordering and
 * the sharing of thumbnail work.
 */
#include "user_handler_fixture.h"

#include "server_property_engine.h"
#include "set_user_picture_request.h"
#include "user_picture_engine.h"
#include "user_picture_request.h"
#include "user_picture_response.h"
#include "user_pictures_checksum_request.h"
#include "user_pictures_checksum_response.h"
#include "user_thumbnail_maker.h"
#include "user_thumbnails_request.h"
#include "user_thumbnails_response.h"
#include "user_to_room_relation_engine.h"
#include "users_by_user_ids_request.h"
#include "users_by_user_ids_response.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

using namespace client_server_protocol;

namespace {

// Encodes a single-colour picture in memory. The buffer writes straight into the byte array, so
// the array is complete once save() returns and no file is involved.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Adds picture helpers to the user fixture. Both setters return the error text of the answer, so
// an empty string means success, and both draw their ids from one counter so that answers within a
// test can be told apart.
class UserPictureHandlersTest : public UserHandlerFixture
{
protected:
    QString setPicture(const LoggedInClient &client, qint64 userId, const QByteArray &imageData)
    {
        return errorOf(call<SetUserPictureResponse>(client, SetUserPictureRequest(++m_requestId, userId, imageData, {})));
    }
    // The handler alone: frames of the framed protocol carry at most 8 MiB, the web API larger pictures.
    QString handlerSetsPicture(const LoggedInClient &client, qint64 userId, const QByteArray &imageData)
    {
        return errorOf(
            answer<SetUserPictureResponse>(client, SetUserPictureRequest(++m_requestId, userId, imageData, {})));
    }

    // The SHA-1 over (user id, last modified) of the users' pictures, as a client computes it over its copies.
    QByteArray expectedChecksum(const QList<qint64> &userIds)
    {
        // Each picture adds one 16-byte record and the digest covers the records in list order, so
        // callers must pass the ids in the order the server uses: root, Ann, Bob.
        QByteArray records;
        for (const qint64 userId : userIds) {
            const qint64 lastModified = engine()->userPictureEngine()->userPictureLastModifiedByUserId(userId);
            // A user without a picture adds no record at all, not a zero time. A list in which
            // nobody has a picture therefore hashes zero bytes.
            if (lastModified == -1)
                continue;
            char bytes[16];
            // The byte order is fixed, id first and time second, so the digest does not depend on
            // the machine. An id of 3 starts with byte 03 followed by seven zero bytes.
            qToLittleEndian<qint64>(userId, bytes);
            qToLittleEndian<qint64>(lastModified, bytes + 8);
            // The length is passed explicitly because the records contain zero bytes, which would
            // end a plain C string early.
            records.append(bytes, sizeof bytes);
        }
        return QCryptographicHash::hash(records, QCryptographicHash::Sha1);
    }

    // Incremented before use, so the first request of a test has id 1.
    quint32 m_requestId = 0;
};

TEST_F(UserPictureHandlersTest, APictureIsServedWhenTheClientsCopyIsNotCurrent)
{
    const LoggedInClient ann = loggedInClient(m_ann);
    const auto ask = [&](qint64 userId, qint64 lastModified) {
        return call<UserPictureResponse>(ann, UserPictureRequest(++m_requestId, userId, lastModified));
    };
    // A client with no copy sends time 0. With no picture stored the answer is still a normal
    // response that names the user, so the client can match it to its question.
    const auto none = ask(m_ann, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->status(), UserPictureResponse::Status::StatusNotFound);
    EXPECT_EQ(none->userId(), m_ann);

    const QByteArray first = pngOf(200, 100);
    ASSERT_EQ(setPicture(ann, m_ann, first), QString());
    const UserPicture stored = engine()->userPictureEngine()->userPictureByUserId(m_ann);
    ASSERT_FALSE(stored.isNull());
    // The picture is kept byte for byte as uploaded and is not encoded again.
    EXPECT_EQ(stored.imageData(), first);

    // Sending exactly the stored time is the only way to be told that nothing changed, and then no
    // picture data comes along.
    const auto current = ask(m_ann, stored.lastModifiedUtcMillis());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->status(), UserPictureResponse::Status::StatusNotModified);
    EXPECT_TRUE(current->userPicture().isNull());
    // Any other time counts, a later one too.
    for (const qint64 time : {stored.lastModifiedUtcMillis() - 1, stored.lastModifiedUtcMillis() + 1}) {
        // One millisecond either side of the stored time brings the full picture, so the
        // comparison is for equality and not for "newer than". A client whose time is ahead still
        // gets the server's picture.
        const auto sent = ask(m_ann, time);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->status(), UserPictureResponse::Status::CreatedOrUpdated);
        EXPECT_EQ(sent->userPicture().imageData(), first);
    }

    // Replacing keeps the creation time; empty data removes the picture.
    waitFor([&] { return QDateTime::currentMSecsSinceEpoch() > stored.lastModifiedUtcMillis(); });
    // The wait above lets the clock move past the stored millisecond. Without it both versions
    // could carry the same time, and the strict comparison below would fail.
    ASSERT_EQ(setPicture(ann, m_ann, pngOf(10, 10)), QString());
    const UserPicture replaced = engine()->userPictureEngine()->userPictureByUserId(m_ann);
    EXPECT_EQ(replaced.createdUtcMillis(), stored.createdUtcMillis());
    EXPECT_GT(replaced.lastModifiedUtcMillis(), stored.lastModifiedUtcMillis());
    ASSERT_EQ(setPicture(ann, m_ann, QByteArray()), QString());
    EXPECT_TRUE(engine()->userPictureEngine()->userPictureByUserId(m_ann).isNull());
    // Removing a picture that is already gone succeeds as well, so a removal may be repeated.
    EXPECT_EQ(setPicture(ann, m_ann, QByteArray()), QString());
}

// Only images the server decodes within its limits are stored; a header announcing a huge image is refused
// before its pixels are allocated.
TEST_F(UserPictureHandlersTest, PicturesThatAreNoImagesOrTooLargeAreRefused)
{
    const LoggedInClient root = loggedInClient(m_root);
    ASSERT_EQ(setPicture(root, m_bob, pngOf(4, 4)), QString());
    // The time of this small valid picture is the marker for the whole test: every refused upload
    // has to leave it untouched.
    const UserPicture kept = engine()->userPictureEngine()->userPictureByUserId(m_bob);

    // The image itself is a valid 4 x 4 PNG; the padding alone pushes it past 8 * 1024 * 1024 =
    // 8388608 bytes. The refusal therefore comes from the byte count and not from the dimensions.
    QByteArray oversized = pngOf(4, 4);
    oversized.append(QByteArray(8 * 1024 * 1024, '\0'));
    // Each case trips a different check. Forty bytes keep the 8-byte PNG signature and the 25-byte
    // header chunk but no complete pixel data. A 9000 x 9000 picture stays under the 10000 limit
    // on each side, yet its 81,000,000 pixels are too many.
    const struct {
        const char *name;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"over 8 MiB", oversized, QStringLiteral("The picture is larger than 8388608 bytes")},
        {"text", QByteArrayLiteral("hello, no picture"), QStringLiteral("The picture is not an image")},
        {"cut after its header", pngOf(64, 64).left(40), QStringLiteral("The picture is not an image")},
        // Headers with correct checksums and no pixel data.
        {"20000 pixels wide", QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200004e200000000a080000000074183191"
                                              "000000004944415435af061e0000000049454e44ae426082"),
         QStringLiteral("The picture must be at most 10000 pixels wide and high")},
        {"9000 x 9000 grey", QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000232800002328080000000048be2d66"
                                              "000000004944415435af061e0000000049454e44ae426082"),
         QStringLiteral("The picture has too many pixels")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The handler is called directly because the first case would not fit into a protocol
        // frame and so would never reach the size check.
        EXPECT_EQ(handlerSetsPicture(root, m_bob, c.bytes), c.error);
        // An unchanged time shows that the refused data neither replaced nor removed the earlier
        // picture.
        EXPECT_EQ(engine()->userPictureEngine()->userPictureByUserId(m_bob).lastModifiedUtcMillis(),
                  kept.lastModifiedUtcMillis());
    }
}

// Pictures are decoded off the main thread, a large one for longer than a small one or a removal; the changes are
// still stored in the order they came, so the last one sent is the one that stays.
TEST_F(UserPictureHandlersTest, ChangesSentTogetherAreStoredInTheirOrder)
{
    const LoggedInClient ann = loggedInClient(m_ann);
    // Four million pixels against 64 makes the first decode clearly the slower one, so storing
    // results as they finish would put them in the wrong order.
    const QByteArray large = pngOf(2000, 2000);
    const QByteArray small = pngOf(8, 8);
    const struct {
        const char *name;
        QByteArray last;
    } cases[] = {{"a small picture", small}, {"a removal", QByteArray()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const quint32 firstId = ++m_requestId;
        const quint32 lastId = ++m_requestId;
        // Both requests are sent without waiting in between, so the second is on its way while the
        // first may still be decoding.
        ann.client->send(SetUserPictureRequest(firstId, m_ann, large, {}));
        ann.client->send(SetUserPictureRequest(lastId, m_ann, c.last, {}));
        QList<quint32> answered;
        // The list is rebuilt on every poll, since the received messages are walked from the start
        // each time and would otherwise be counted again.
        ASSERT_TRUE(waitFor([&] {
            answered.clear();
            for (const auto &message : received(ann)) {
                if (const auto typed = std::dynamic_pointer_cast<SetUserPictureResponse>(message)) {
                    EXPECT_EQ(typed->error().errorCode(), 0) << typed->error().errorText().toStdString();
                    answered.append(typed->requestId());
                }
            }
            return answered.contains(lastId);
        }));
        // The answers keep the request order too. In the first round ids 1 and 2 land at indexes 0
        // and 1, so the difference is exactly one.
        EXPECT_EQ(answered.indexOf(firstId), answered.indexOf(lastId) - 1);
        // For the removal round the expected data is empty, which is also what a user without a
        // picture yields.
        EXPECT_EQ(engine()->userPictureEngine()->userPictureByUserId(m_ann).imageData(), c.last);
    }
}

TEST_F(UserPictureHandlersTest, EveryRequestedUserGetsAThumbnailEntry)
{
    const LoggedInClient ann = loggedInClient(m_ann);
    ASSERT_EQ(setPicture(ann, m_ann, pngOf(200, 100)), QString());

    // Ann is asked for twice and one id belongs to nobody. The set folds the duplicate, so four
    // ids become three entries, sorted by the map. Bob and the unknown user both get an empty
    // value instead of being left out.
    const auto response = call<UserThumbnailsResponse>(
        ann, UserThumbnailsRequest(++m_requestId, FlatSet<qint64>({m_ann, m_bob, m_ann, 424242})));
    ASSERT_NE(response, nullptr);
    const QMap<qint64, QByteArray> &thumbnails = response->userThumbnails();
    EXPECT_EQ(thumbnails.keys(), (QList<qint64>{m_ann, m_bob, 424242}));
    EXPECT_TRUE(thumbnails.value(m_bob).isEmpty());
    EXPECT_TRUE(thumbnails.value(424242).isEmpty());

    QBuffer buffer;
    buffer.setData(thumbnails.value(m_ann));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The upload was a PNG, so a JPEG here shows that the thumbnail is encoded anew and is not the
    // stored data passed on.
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    // A 200 x 100 picture still gives a square of 64 x 64; the thumbnail does not keep the
    // proportions of its source.
    EXPECT_EQ(reader.read().size(), QSize(64, 64));
}

// Requests in flight for the thumbnail of one picture, from one user or several, share one reading and one decoding;
// a request after the picture changed gets the new picture's thumbnail from a job of its own.
TEST_F(UserPictureHandlersTest, RequestsForOnePictureShareItsMakingUntilItChanges)
{
    const LoggedInClient ann = loggedInClient(m_ann);
    const LoggedInClient bob = loggedInClient(m_bob);
    ASSERT_EQ(setPicture(ann, m_ann, pngOf(200, 100)), QString());
    // The job counter belongs to the class and keeps counting across tests, so only differences
    // from this starting value mean anything.
    const quint64 startedBefore = UserThumbnailMaker::jobsStarted();

    QList<quint32> requestIds;
    // Three requests come from Ann and one from Bob, sent back to back so that they overlap while
    // the thumbnail is being made.
    for (const LoggedInClient *client : {&ann, &ann, &bob, &ann}) {
        requestIds.append(++m_requestId);
        client->client->send(UserThumbnailsRequest(requestIds.last(), FlatSet<qint64>({m_ann})));
    }
    QList<QByteArray> thumbnails;
    // Answers are collected from both clients until there are four, one per request. Sharing a job
    // must not lose anybody's answer.
    ASSERT_TRUE(waitFor([&] {
        thumbnails.clear();
        for (const LoggedInClient *client : {&ann, &bob}) {
            for (const auto &message : received(*client)) {
                if (const auto answer = std::dynamic_pointer_cast<UserThumbnailsResponse>(message))
                    thumbnails.append(answer->userThumbnails().value(m_ann));
            }
        }
        return thumbnails.size() == requestIds.size();
    }));
    // Four requests, one job.
    EXPECT_EQ(UserThumbnailMaker::jobsStarted() - startedBefore, 1u);
    EXPECT_FALSE(thumbnails.first().isEmpty());
    for (const QByteArray &thumbnail : std::as_const(thumbnails))
        EXPECT_EQ(thumbnail, thumbnails.first());

    // The new picture differs in shape and in colour, so its thumbnail cannot match the old one by
    // chance.
    QImage tall(100, 200, QImage::Format_RGB32);
    tall.fill(Qt::darkRed);
    QByteArray tallPng;
    QBuffer buffer(&tallPng);
    buffer.open(QIODevice::WriteOnly);
    tall.save(&buffer, "PNG");
    ASSERT_EQ(setPicture(ann, m_ann, tallPng), QString());
    const auto after =
        call<UserThumbnailsResponse>(bob, UserThumbnailsRequest(++m_requestId, FlatSet<qint64>({m_ann})));
    ASSERT_NE(after, nullptr);
    // Exactly one more job than before: the finished result for the old picture was not reused.
    EXPECT_EQ(UserThumbnailMaker::jobsStarted() - startedBefore, 2u);
    EXPECT_FALSE(after->userThumbnails().value(m_ann).isEmpty());
    EXPECT_NE(after->userThumbnails().value(m_ann), thumbnails.first());
    // Once the last answer has arrived no job may still be counted as running.
    EXPECT_EQ(UserThumbnailMaker::jobsRunning(), 0);
}

TEST_F(UserPictureHandlersTest, TheMutualChecksumFollowsOnlyRoomMates)
{
    // Ann and Bob share this room and root stays outside it, which is what separates the two
    // checksums below.
    const qint64 room = insertRoom().roomId();
    addMember(m_ann, room);
    addMember(m_bob, room);
    finishTurn();
    const LoggedInClient ann = loggedInClient(m_ann);
    const LoggedInClient root = loggedInClient(m_root);
    // Returns the room-mates' checksum first and the one over all users second. A missing answer
    // is recorded as a failure and gives empty arrays, because a fatal assertion cannot be used in
    // a lambda that returns a value.
    const auto checksums = [&](const LoggedInClient &client) {
        const auto response = call<UserPicturesChecksumResponse>(client, UserPicturesChecksumRequest(++m_requestId));
        EXPECT_NE(response, nullptr);
        return response ? std::pair(response->byMutualRoomsUserPicturesChecksum(), response->allUserPicturesChecksum())
                        : std::pair(QByteArray(), QByteArray());
    };
    // With no pictures the checksum is the SHA-1 of zero bytes, a 20-byte value, and not an empty
    // array.
    const QByteArray nothing = QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha1);
    EXPECT_EQ(checksums(ann), std::pair(nothing, nothing));

    ASSERT_EQ(setPicture(root, m_bob, pngOf(8, 8)), QString());
    ASSERT_EQ(setPicture(root, m_root, pngOf(8, 8)), QString());
    // Ann has no picture, so her id adds nothing. Her mutual checksum covers Bob's single 16-byte
    // record, and the overall one covers root's and Bob's, 32 bytes.
    EXPECT_EQ(checksums(ann), std::pair(expectedChecksum({m_ann, m_bob}), expectedChecksum({m_root, m_ann, m_bob})));
    // Guards the comparison above: it would also hold if both sides had found no pictures at all.
    EXPECT_NE(checksums(ann).first, nothing);
    // Root shares no room: its mutual checksum covers nobody.
    EXPECT_EQ(checksums(root), std::pair(nothing, expectedChecksum({m_root, m_ann, m_bob})));
}

TEST_F(UserPictureHandlersTest, UserRecordsCarryNoHashesAndOthersDetailsOnlyWithThePermission)
{
    // Both users get a phone number, so an empty list in an answer means that it was withheld and
    // not that it was never set.
    updateProperties(m_ann, [](UserProperties &p) { p.setPhoneNumbers({QStringLiteral("+1 555")}); });
    updateProperties(m_bob, [](UserProperties &p) { p.setPhoneNumbers({QStringLiteral("+1 666")}); });
    // Only this one permission is taken away, for everyone through the basic set, and it is done
    // before the clients log in.
    engine()->serverPropertyEngine()->setBasicGlobalPermissions(GlobalPermissions::Builder(GlobalPermissions::allGranted())
                                                                    .canSeeOtherUsersPropertiesPersonalDetails(
                                                                        PermissionState::Denied)
                                                                    .build());
    const LoggedInClient ann = loggedInClient(m_ann);
    const LoggedInClient root = loggedInClient(m_root);
    const FlatSet<qint64> ids({m_bob, 424242, m_ann, m_root});

    const auto seenByAnn = call<UsersByUserIdsResponse>(ann, UsersByUserIdsRequest(++m_requestId, ids));
    ASSERT_NE(seenByAnn, nullptr);
    // The unknown id is silently left out of the users, unlike in the thumbnail answer, where it
    // gets an empty entry.
    ASSERT_EQ(seenByAnn->users().userIds(), FlatSet<qint64>({m_root, m_ann, m_bob}));
    for (const User &user : seenByAnn->users().users()) {
        EXPECT_TRUE(user.passwordHash().isEmpty());
        // The two sides must agree for each user: for Ann both are false, as she sees her own
        // number, and for Bob both are true. Root has no number set, so the list is empty either
        // way.
        EXPECT_EQ(user.properties().phoneNumbers().isEmpty(), user.userId() != m_ann) << user.userId();
    }
    // An active administrator's permissions are all granted.
    const auto seenByRoot = call<UsersByUserIdsResponse>(root, UsersByUserIdsRequest(++m_requestId, ids));
    ASSERT_NE(seenByRoot, nullptr);
    ASSERT_EQ(seenByRoot->users().users().size(), 3);
    // Index 2 is Bob, after root and Ann. The denial in the basic set does not hide his number
    // from root.
    EXPECT_EQ(seenByRoot->users().users().at(2).properties().phoneNumbers(), QStringList{QStringLiteral("+1 666")});
}

} // namespace
