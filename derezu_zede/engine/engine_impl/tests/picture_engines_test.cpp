/*
 * Tests how user and room pictures are stored, announced, read back and deleted through the
 * engine, and how user thumbnails are made and held. Storing needs an existing owner, announces
 * the change and, for a user, drops the thumbnail held for the old picture. A thumbnail request
 * answers from the held entries or decodes the stored picture and keeps the outcome, even an empty
 * one. The same work can be split: take a source from the engine, make the thumbnail elsewhere,
 * then hand both back to be held. The helpers at the top build valid images and damaged PNG data
 * in memory.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "impl/thumbnail_cache.h"
#include "impl/user_picture_engine_impl.h"
#include "room_engine_events.h"
#include "room_picture_engine.h"
#include "user_engine.h"
#include "user_engine_events.h"
#include "user_picture_engine.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// An image of the size in the format ("PNG", "JPEG"), painted in four vertical stripes: red, green, blue, yellow.
QByteArray stripedImage(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    const QRgb stripes[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    // x * 4 / width is the stripe number, rounded down. At width 200, x = 49 gives 0, x = 50 gives
    // 1 and x = 199 gives 3, so the index stays within the four colours.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, stripes[x * 4 / width]);
    }
    QByteArray bytes;
    // The buffer writes into bytes itself, so the encoded image is there to return once save() is
    // done.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// The CRC-32 that PNG puts at the end of each chunk, computed bit by bit without a table: start
// with all bits set, shift to the right, invert at the end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // char may be signed. Without the cast a byte such as 0x89 would be widened with ones and
        // disturb the upper 24 bits.
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is a mask: all ones when the lowest bit is set, else 0. So the
        // polynomial is mixed in just for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lays out one PNG chunk: length, type, data, checksum. The length counts the data alone, while
// the checksum covers type and data. A chunk without data, as IEND is, has length 0 and still
// carries a checksum.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray typeAndData = QByteArray(type) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(typeAndData), crc.data());
    return chunk + typeAndData + crc;
}

// A PNG signature and a well-formed header of an 8-bit RGBA image of that size, followed by a little image data
// that does not decode.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    // Width and height take four bytes each in big-endian order, followed by five single-byte
    // fields. The last three of these stay 0: compression, filter and interlace method.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", QByteArray(16, 'x'))
        + pngChunk("IEND", QByteArray());
}

// Compares colours channel by channel with room for JPEG loss and scaling: 210 against 255 differs
// by 45 and passes, 207 differs by 48 and does not.
bool near(QRgb actual, QRgb expected)
{
    return qAbs(qRed(actual) - qRed(expected)) < 48 && qAbs(qGreen(actual) - qGreen(expected)) < 48
        && qAbs(qBlue(actual) - qBlue(expected)) < 48;
}

class PictureEngineTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_userId = insertUser(QStringLiteral("anna")).userId();
        m_roomId = insertRoom().roomId();
    }

    UserPictureEngine *users() const { return m_engine->userPictureEngine(); }
    RoomPictureEngine *rooms() const { return m_engine->roomPictureEngine(); }
    // Looks into the implementation to count held thumbnails, which the interface does not tell.
    // The static_cast holds as long as the facade hands out a UserPictureEngineImpl; the facade
    // test checks that class name.
    const engine_impl::ThumbnailCache &thumbnails() const
    {
        return static_cast<engine_impl::UserPictureEngineImpl *>(users())->thumbnailCache();
    }

    qint64 m_userId = 0;
    qint64 m_roomId = 0;
};

} // namespace

TEST_F(PictureEngineTest, StoringAUserPictureTwiceKeepsTheFirstCreationTimeAndAnnouncesBoth)
{
    EXPECT_FALSE(users()->createOrUpdateUserPicture(m_userId, "first", {}).isRefused());
    const UserPicture first = users()->userPictureByUserId(m_userId);
    EXPECT_FALSE(users()->createOrUpdateUserPicture(m_userId, "second", {}).isRefused());
    const UserPicture second = users()->userPictureByUserId(m_userId);

    EXPECT_EQ(first.imageData(), QByteArray("first"));
    EXPECT_EQ(first.createdUtcMillis(), first.lastModifiedUtcMillis());
    EXPECT_EQ(second.imageData(), QByteArray("second"));
    EXPECT_EQ(second.createdUtcMillis(), first.createdUtcMillis());
    // Not a strict comparison, because both stores can fall into the same millisecond.
    EXPECT_GE(second.lastModifiedUtcMillis(), first.lastModifiedUtcMillis());
    EXPECT_EQ(events().texts(),
              QStringList(2, QStringLiteral("UserPictureChangedEngineEvent[m_userId=%1]").arg(m_userId)));

    // The record is stored as passed, times included.
    EXPECT_FALSE(users()->createOrUpdateUserPicture(UserPicture(m_userId, "third", {}, 5, 6)).isRefused());
    EXPECT_EQ(users()->userPictureByUserId(m_userId).toString(), UserPicture(m_userId, "third", {}, 5, 6).toString());
    // 6 is the last argument of the record. Had the engine put in its own clock time, as it does
    // when given separate fields, this would be a far larger number.
    EXPECT_EQ(users()->userPictureLastModifiedByUserId(m_userId), 6);
    EXPECT_EQ(events().size(), 3);
}

// The handlers of a change read the picture back to send it on: while its event is emitted they get the very bytes
// just stored, not a copy of them from the database, and a removal announced next reads as none.
TEST_F(PictureEngineTest, TheHandlersOfAChangeReadThePictureJustStoredWithoutACopy)
{
    // QByteArray shares its data between copies until one is changed, so equal constData()
    // pointers prove that no bytes were copied. Both originals must live until the end of the test
    // for the comparison to mean anything.
    const QByteArray userImage(100000, 'u');
    const QByteArray roomImage(100000, 'r');
    QList<bool> sharedBytes;
    QList<bool> isNull;
    // Connected without a context object, so the connection would last as long as the engine. The
    // handler refers to local variables, hence the explicit disconnect.
    const QMetaObject::Connection connection =
        QObject::connect(m_engine, &Engine::engineEvent, [&](const EngineEvent &event) {
            if (event.type() == EngineEventType(EngineEventType::UserPictureChanged)
                || event.type() == EngineEventType(EngineEventType::UserPictureDeleted)) {
                const UserPicture read = users()->userPictureByUserId(m_userId);
                sharedBytes.append(read.imageData().constData() == userImage.constData());
                isNull.append(read.isNull());
            } else {
                // Whatever is not a user picture event counts as a room picture event; the four
                // operations below announce no other kind.
                const RoomPicture read = rooms()->roomPictureByRoomId(m_roomId);
                sharedBytes.append(read.imageData().constData() == roomImage.constData());
                isNull.append(read.isNull());
            }
        });
    EXPECT_FALSE(users()->createOrUpdateUserPicture(m_userId, userImage, {}).isRefused());
    EXPECT_FALSE(rooms()->createOrUpdateRoomPicture(m_roomId, roomImage, {}).isRefused());
    EXPECT_FALSE(users()->deleteUserPictureByUserId(m_userId).isRefused());
    EXPECT_FALSE(rooms()->deleteRoomPictureByRoomId(m_roomId).isRefused());
    // From here on the lists stay at four entries; the store further down must not add a fifth.
    QObject::disconnect(connection);

    // In the order of the calls: user stored, room stored, user deleted, room deleted. After a
    // deletion the read is null and shares nothing.
    EXPECT_EQ(sharedBytes, (QList<bool>{true, true, false, false}));
    EXPECT_EQ(isNull, (QList<bool>{false, false, true, true}));
    // Once announced, a read goes to the database again.
    EXPECT_FALSE(users()->createOrUpdateUserPicture(m_userId, userImage, {}).isRefused());
    const UserPicture stored = users()->userPictureByUserId(m_userId);
    EXPECT_EQ(stored.imageData(), userImage);
    // Equal bytes at another address: this picture was loaded, not handed on from the store.
    EXPECT_NE(stored.imageData().constData(), userImage.constData());
}

TEST_F(PictureEngineTest, PicturesOfMissingOwnersAreRefused)
{
    // Serves as a missing user id and a missing room id alike; the fixture makes far fewer than a
    // hundred of either.
    const qint64 missing = m_userId + 100;
    // The log shows a QString between double quotes, so these belong to the expected line.
    const QString userMissing = QStringLiteral("\"User not found by userId=%1.\"").arg(missing);
    const QString roomMissing = QStringLiteral("\"Room not found by roomId=%1.\"").arg(missing);
    struct Case {
        const char *what;
        std::function<void()> call;
        QString line;
    };
    const Case cases[] = {
        {"user record",
         [&] { EXPECT_TRUE(users()->createOrUpdateUserPicture(UserPicture(missing, "x", {}, 1, 2)).logIfRefused()); },
         userMissing},
        {"user fields", [&] { EXPECT_TRUE(users()->createOrUpdateUserPicture(missing, "x", {}).logIfRefused()); },
         userMissing},
        {"user id 0", [&] { EXPECT_TRUE(users()->createOrUpdateUserPicture(0, "x", {}).logIfRefused()); },
         QStringLiteral("\"User not found by userId=0.\"")},
        {"room record",
         [&] { EXPECT_TRUE(rooms()->createOrUpdateRoomPicture(RoomPicture(missing, "x", {}, 1, 2)).logIfRefused()); },
         roomMissing},
        {"room fields", [&] { EXPECT_TRUE(rooms()->createOrUpdateRoomPicture(missing, "x", {}).logIfRefused()); },
         roomMissing},
        {"room id -1", [&] { EXPECT_TRUE(rooms()->createOrUpdateRoomPicture(-1, "x", {}).logIfRefused()); },
         QStringLiteral("\"Room not found by roomId=-1.\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so singleCritical() sees the line of this call alone. The
        // line is written by logIfRefused(), not by the refusal itself.
        LogCapture log;
        c.call();
        EXPECT_EQ(log.singleCritical(), c.line);
    }
    EXPECT_TRUE(events().isEmpty());
    // Settles the turn before the tables are counted directly: a refused picture must not show up
    // later either.
    finishTurn();
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM USER_PICTURE")), 0);
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM ROOM_PICTURE")), 0);
}

TEST_F(PictureEngineTest, RoomPicturesKeepTheirCreationTimeAndDeletingIsAlwaysAnnounced)
{
    EXPECT_FALSE(rooms()->createOrUpdateRoomPicture(m_roomId, "first", {}).isRefused());
    const RoomPicture first = rooms()->roomPictureByRoomId(m_roomId);
    EXPECT_FALSE(rooms()->createOrUpdateRoomPicture(m_roomId, "second", {}).isRefused());
    const RoomPicture second = rooms()->roomPictureByRoomId(m_roomId);
    EXPECT_EQ(second.imageData(), QByteArray("second"));
    EXPECT_EQ(second.createdUtcMillis(), first.createdUtcMillis());
    EXPECT_EQ(rooms()->roomPictureLastModifiedByRoomId(m_roomId), second.lastModifiedUtcMillis());

    EXPECT_FALSE(rooms()->createOrUpdateRoomPicture(RoomPicture(m_roomId, "third", {}, 5, 6)).isRefused());
    EXPECT_EQ(rooms()->roomPictureLastModifiedByRoomId(m_roomId), 6);

    EXPECT_FALSE(rooms()->deleteRoomPictureByRoomId(m_roomId).isRefused());
    // The result of a deletion does not tell whether there was a picture: removing none is not a
    // refusal.
    EXPECT_FALSE(rooms()->deleteRoomPictureByRoomId(m_roomId).isRefused()); // none left: still announced
    // This user never had a picture, yet the deletion is expected in the event list below as well.
    EXPECT_FALSE(users()->deleteUserPictureByUserId(m_userId).isRefused());

    const QString updated = QStringLiteral("RoomPictureUpdatedEngineEvent[m_roomId=%1]").arg(m_roomId);
    const QString deleted = QStringLiteral("RoomPictureDeletedEngineEvent[m_roomId=%1]").arg(m_roomId);
    EXPECT_EQ(events().texts(),
              (QStringList{updated, updated, updated, deleted, deleted,
                           QStringLiteral("UserPictureDeletedEngineEvent[m_userId=%1]").arg(m_userId)}));
    EXPECT_TRUE(rooms()->roomPictureByRoomId(m_roomId).isNull());
    // -1 stands for no picture, so it cannot be mistaken for a stored time.
    EXPECT_EQ(rooms()->roomPictureLastModifiedByRoomId(m_roomId), -1);
}

TEST_F(PictureEngineTest, CountsAndLastModifiedTimesAnswerEachTableOnItsOwn)
{
    QList<qint64> userIds{m_userId};
    for (const char *name : {"b", "c", "d"})
        userIds.append(insertUser(QLatin1String(name)).userId());
    // The first three users get the last modified times 10, 11 and 12; the fourth, "d", gets no
    // picture.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(users()->createOrUpdateUserPicture(UserPicture(userIds.at(i), "u", {}, 1, 10 + i)).isRefused());
    const qint64 otherRoomId = insertRoom().roomId();
    EXPECT_FALSE(rooms()->createOrUpdateRoomPicture(RoomPicture(otherRoomId, "r", {}, 1, 50)).isRefused());

    EXPECT_EQ(users()->userPictureCount(), 3);
    EXPECT_EQ(rooms()->roomPictureCount(), 1);
    // The fourth user has no picture and an unknown id has no user: both are left out.
    const QMap<qint64, qint64> expected{{userIds.at(1), 11}, {userIds.at(2), 12}};
    // Asked out of order on purpose: the answer is a map sorted by id, so the order of the request
    // does not matter.
    EXPECT_EQ(users()->userPictureLastModifiedByUserIds({userIds.at(3), userIds.at(2), userIds.at(1), 999}), expected);
    EXPECT_TRUE(users()->userPictureLastModifiedByUserIds({}).isEmpty());
    EXPECT_EQ(rooms()->roomPictureLastModifiedByRoomIds({m_roomId, otherRoomId}),
              (QMap<qint64, qint64>{{otherRoomId, 50}}));
    // A single lookup answers -1 where the lookup of several ids leaves the id out.
    EXPECT_EQ(users()->userPictureLastModifiedByUserId(userIds.at(3)), -1);
}

TEST_F(PictureEngineTest, AThumbnailIsTheWholePictureStretchedTo64By64AsJpeg)
{
    // This empty answer is held by the engine. The thumbnail below comes out only because storing
    // a picture drops it again.
    EXPECT_TRUE(users()->userThumbnailByUserId(m_userId).isEmpty());

    // Twice as wide as high, so keeping the proportions would leave bars or cut off the outer
    // stripes. Stretching turns each stripe of 50 pixels into 16.
    EXPECT_FALSE(users()->createOrUpdateUserPicture(m_userId, stripedImage(200, 100, "PNG"), {}).isRefused());
    const QByteArray thumbnail = users()->userThumbnailByUserId(m_userId);

    QBuffer buffer;
    buffer.setData(thumbnail);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage image = reader.read();
    // Ends the test on a wrong size, since the pixels read below would lie outside the image.
    ASSERT_EQ(image.size(), QSize(64, 64));
    // Four stripes of 16 pixels from edge to edge and top to bottom: neither cropped nor padded.
    const QRgb stripes[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    for (int stripe = 0; stripe < 4; ++stripe) {
        for (const int y : {1, 32, 62}) {
            SCOPED_TRACE(testing::Message() << "stripe " << stripe << " y " << y);
            // Samples the middle column of a stripe, x = 8, 24, 40 and 56, away from the edges
            // where scaling and JPEG blend neighbouring colours.
            EXPECT_TRUE(near(image.pixel(stripe * 16 + 8, y), stripes[stripe]));
        }
    }
}

TEST_F(PictureEngineTest, ThumbnailsAreComputedOncePerPictureChange)
{
    EXPECT_FALSE(users()->createOrUpdateUserPicture(m_userId, stripedImage(40, 40, "JPEG"), {}).isRefused());
    const QByteArray first = users()->userThumbnailByUserId(m_userId);
    ASSERT_FALSE(first.isEmpty());

    // Written behind the engine's back: the held thumbnail is still answered.
    m_cache->userPictureDao()->insertOrReplaceUserPicture(UserPicture(m_userId, "not an image", {}, 1, 2));
    // The stored bytes no longer decode, so making the thumbnail anew would give an empty one; an
    // equal answer can come only from the held entry.
    EXPECT_EQ(users()->userThumbnailByUserId(m_userId), first);

    // A picture stored through the engine drops it.
    EXPECT_FALSE(users()->createOrUpdateUserPicture(m_userId, stripedImage(64, 64, "PNG"), {}).isRefused());
    const QByteArray second = users()->userThumbnailByUserId(m_userId);
    EXPECT_FALSE(second.isEmpty());
    // The two sources differ in size and format so that their thumbnails differ too; with equal
    // ones an outdated answer would go unnoticed.
    EXPECT_NE(second, first);

    EXPECT_FALSE(users()->deleteUserPictureByUserId(m_userId).isRefused());
    EXPECT_TRUE(users()->userThumbnailByUserId(m_userId).isEmpty());
    EXPECT_EQ(thumbnails().size(), 1); // the empty answer is held too

    // No entry for an id without a user.
    EXPECT_TRUE(users()->userThumbnailByUserId(m_userId + 100).isEmpty());
    EXPECT_EQ(thumbnails().size(), 1);
}

// A thumbnail made away from the engine (on another thread) is held only when no picture changed while it was made:
// else it may be one of a picture no longer stored.
TEST_F(PictureEngineTest, AThumbnailMadeWhileAPictureChangedIsNotHeld)
{
    EXPECT_FALSE(users()->createOrUpdateUserPicture(m_userId, stripedImage(40, 40, "JPEG"), {}).isRefused());
    const UserPictureEngine::ThumbnailSource stale = users()->userThumbnailSourceByUserId(m_userId);
    // An unset thumbnail means that one has to be made. A set but empty one is an answer too:
    // there is nothing to make.
    ASSERT_FALSE(stale.thumbnail);
    EXPECT_FALSE(users()->createOrUpdateUserPicture(m_userId, stripedImage(64, 64, "PNG"), {}).isRefused());
    // The source still makes a thumbnail, of the picture it was taken from. The engine drops it
    // because this user's picture changed after the source was taken.
    users()->holdUserThumbnail(stale, stale.make());
    EXPECT_EQ(thumbnails().size(), 0);

    const UserPictureEngine::ThumbnailSource current = users()->userThumbnailSourceByUserId(m_userId);
    ASSERT_FALSE(current.thumbnail);
    const QByteArray made = current.make();
    // Shows that the two sources really give different thumbnails, so holding the stale one would
    // have been a visible error.
    EXPECT_NE(made, stale.make());
    users()->holdUserThumbnail(current, made);
    EXPECT_EQ(users()->userThumbnailSourceByUserId(m_userId).thumbnail, made);

    // A user without a picture, or no user, needs nothing made.
    EXPECT_EQ(users()->userThumbnailSourceByUserId(m_userId + 100).thumbnail, QByteArray());
}

// Another user's picture changing meanwhile leaves a thumbnail made away from the engine good: else a user who keeps
// changing his own picture would have every thumbnail made on the pool thrown away and made again.
TEST_F(PictureEngineTest, AThumbnailMadeWhileAnotherUsersPictureChangedIsHeld)
{
    const qint64 other = insertUser(QStringLiteral("otto")).userId();
    EXPECT_FALSE(users()->createOrUpdateUserPicture(m_userId, stripedImage(40, 40, "JPEG"), {}).isRefused());
    const UserPictureEngine::ThumbnailSource source = users()->userThumbnailSourceByUserId(m_userId);
    ASSERT_FALSE(source.thumbnail);
    // The change falls between taking the source and handing back the result, as in the test
    // before, but concerns another user.
    EXPECT_FALSE(users()->createOrUpdateUserPicture(other, stripedImage(64, 64, "PNG"), {}).isRefused());
    const QByteArray made = source.make();
    users()->holdUserThumbnail(source, made);
    EXPECT_EQ(users()->userThumbnailSourceByUserId(m_userId).thumbnail, made);
}

TEST_F(PictureEngineTest, DeletingTheUserTakesItsPictureAndThumbnailWithIt)
{
    EXPECT_FALSE(users()->createOrUpdateUserPicture(m_userId, stripedImage(40, 40, "PNG"), {}).isRefused());
    ASSERT_FALSE(users()->userThumbnailByUserId(m_userId).isEmpty());
    // Forgets the event of the store, so the deletion event looked for below can come only from
    // deleting the user.
    events().clear();

    m_engine->userEngine()->deleteUserByUserId(m_userId);

    EXPECT_TRUE(events().names().contains(QStringLiteral("UserPictureDeletedEngineEvent")))
        << events().names().join(' ').toStdString();
    EXPECT_TRUE(users()->userThumbnailByUserId(m_userId).isEmpty());
    // Checked after the request above: asking for a user who is gone must not leave an empty entry
    // behind.
    EXPECT_EQ(thumbnails().size(), 0);
    finishTurn();
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM USER_PICTURE")), 0);
}

TEST_F(PictureEngineTest, PicturesThatAreNoImageOrTooLargeGiveNoThumbnail)
{
    const QByteArray valid = stripedImage(30, 20, "PNG");
    struct Case {
        const char *what;
        QByteArray imageData;
        // Whether a warning is due. Data without a readable size and pictures over a limit are
        // refused with one; a picture of acceptable size whose data fails to decode gives none.
        bool warned;
    };
    // The limits are tested apart. 10001 x 1 needs about 40 kB decoded, so only its side is too
    // long. 4097 x 4097 at 4 bytes a pixel is 67,141,636 bytes, just over the 67,108,864 of 64
    // MiB, with both sides allowed.
    const Case cases[] = {
        {"not an image", QByteArray("GIF? no, plain text"), true},
        {"empty", QByteArray(), true},
        {"wider than 10000", pngHeaderOnly(10001, 1), true},
        {"higher than 10000", pngHeaderOnly(1, 10001), true},
        {"10000 x 10000, 400 MB decoded", pngHeaderOnly(10000, 10000), true},
        {"4097 x 4097, over 64 MiB decoded", pngHeaderOnly(4097, 4097), true},
        {"header of a small image, damaged data", pngHeaderOnly(30, 20), false},
        {"cut short", valid.left(valid.size() / 2), false},
    };
    QList<qint64> userIds;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 userId = insertUser(QLatin1String(c.what)).userId();
        userIds.append(userId);
        // Storing does not look at the image data: even empty or damaged bytes are accepted, and
        // the trouble shows when a thumbnail is asked for.
        EXPECT_FALSE(users()->createOrUpdateUserPicture(userId, c.imageData, {}).isRefused());
        // Starts after the store, so the counts below belong to making the thumbnail.
        LogCapture log;
        EXPECT_TRUE(users()->userThumbnailByUserId(userId).isEmpty());
        EXPECT_EQ(log.count(QtWarningMsg), c.warned ? 1 : 0) << log.text().toStdString();
        EXPECT_EQ(log.countExcept(QtWarningMsg), 0) << log.text().toStdString();
        if (c.warned) {
            EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("refused"))) << log.text().toStdString();
        }
    }
    // Each answer is held: asking again decodes and warns no more.
    LogCapture log;
    // Uses the ids collected above, so the refused pictures and those that failed to decode are
    // both asked for a second time.
    for (const qint64 userId : userIds)
        EXPECT_TRUE(users()->userThumbnailByUserId(userId).isEmpty());
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

TEST(ThumbnailCacheTest, DropsTheLeastRecentlyUsedEntryPastItsMaximum)
{
    engine_impl::ThumbnailCache cache(3);
    cache.insert(1, "a");
    cache.insert(2, "b");
    cache.insert(3, QByteArray());
    // find() counts as a use. The order from oldest to newest changes from 1, 2, 3 to 2, 3, 1, so
    // inserting 4 pushes out 2 and not 1.
    ASSERT_EQ(cache.find(1), std::optional<QByteArray>("a")); // 2 is now the oldest
    cache.insert(4, "d");

    EXPECT_EQ(cache.size(), 3);
    EXPECT_FALSE(cache.find(2).has_value());
    // An optional holding an empty array means "known to have no thumbnail"; an unset one, as for
    // 2, means "not held".
    EXPECT_EQ(cache.find(3), std::optional<QByteArray>(QByteArray()));
    EXPECT_EQ(cache.find(4), std::optional<QByteArray>("d"));

    cache.insert(1, "a2"); // replacing keeps one entry
    cache.remove(3);
    cache.remove(99);
    // 1, 3 and 4 were held. Replacing 1 adds nothing, 3 is removed, and removing the unknown 99
    // has no effect, which leaves 1 and 4.
    EXPECT_EQ(cache.size(), 2);
    EXPECT_EQ(cache.find(1), std::optional<QByteArray>("a2"));
    EXPECT_EQ(engine_impl::ThumbnailCache().maximumCount(), 10000);
}
