#include "arg_list.h"
#include "attachment_serializer.h"
#include "hex_bytes.h"
#include "log_capture.h"
#include "room_picture_serializer.h"
#include "room_serializer.h"
#include "text_message_serializer.h"
#include "user_picture_serializer.h"
#include "user_serializer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace client_server_protocol;
using namespace client_server_protocol_impl;

namespace {

Attachment serializedAttachment(qint64 id, const QString &fileName = QStringLiteral("report.pdf"))
{
    return Attachment(id, 20, 30, AttachmentState::UploadFromClientToServerInProgress, fileName, 4096, hex("00FF"),
                      AttachmentProperties(true), 1000, 2000);
}

Room serializedRoom(qint64 id)
{
    RoomProperties properties;
    properties.setAutoAddNewUsersToThisRoom(true);
    return Room(id, RoomType::Public, QStringLiteral("Général"), properties, 5, 6);
}

User user(qint64 id)
{
    UserProperties properties;
    properties.setFirstName(QStringLiteral("Ann"));
    return User(id, QStringLiteral("ann"), QStringLiteral("5baa61e4c9b93f3f0682250b6cf8331b7ee68fd8"),
                UserStatus::Active, true, properties, 7, 8);
}

TEST(EntitySerializersTest, RoomPictureWorkedExampleAndUserPictureLayout)
{
    const QByteArray expected = hex("080500000000000000 1803000000 89504E 1800000000 080100000000000000"
                                    "080200000000000000");
    EXPECT_EQ(RoomPictureSerializer::toByteArray(RoomPicture(5, hex("89504E"), RoomPictureProperties(), 1, 2)),
              expected);
    EXPECT_EQ(expected.size(), 40);
    EXPECT_EQ(RoomPictureSerializer::toByteArray(UserPicture(5, hex("89504E"), UserPictureProperties(), 1, 2)),
              expected);

    // Properties bytes of any content are accepted and written back empty.
    ArgList withJunk;
    withJunk.appendInt64(5);
    withJunk.appendByteArray(hex("89504E"));
    withJunk.appendByteArray(hex("DEADBEEF"));
    withJunk.appendInt64(1);
    withJunk.appendInt64(2);
    RoomPicture roomPicture;
    ASSERT_TRUE(RoomPictureSerializer::fromByteArray(withJunk.toByteArray(), &roomPicture));
    EXPECT_EQ(RoomPictureSerializer::toByteArray(roomPicture), expected);
    UserPicture userPicture;
    ASSERT_TRUE(UserPictureSerializer::fromByteArray(withJunk.toByteArray(), &userPicture));
    EXPECT_EQ(userPicture.userId(), 5);
    EXPECT_EQ(userPicture.imageData(), hex("89504E"));
    EXPECT_EQ(userPicture.lastModifiedUtcMillis(), 2);
}

TEST(EntitySerializersTest, SingleEntitiesRoundTripAndNullIsEmpty)
{
    Attachment decodedAttachment;
    ASSERT_TRUE(AttachmentSerializer::fromByteArray(AttachmentSerializer::toByteArray(serializedAttachment(10)), &decodedAttachment));
    EXPECT_EQ(AttachmentSerializer::toByteArray(decodedAttachment), AttachmentSerializer::toByteArray(serializedAttachment(10)));
    EXPECT_TRUE(decodedAttachment.properties().hasThumbnail());
    EXPECT_EQ(decodedAttachment.fileChecksum(), hex("00FF"));

    Room decodedRoom;
    ASSERT_TRUE(RoomSerializer::fromByteArray(RoomSerializer::toByteArray(serializedRoom(3)), &decodedRoom));
    EXPECT_EQ(decodedRoom.roomName(), QStringLiteral("Général"));
    EXPECT_EQ(decodedRoom.properties(), serializedRoom(3).properties());
    EXPECT_EQ(decodedRoom.roomType(), RoomType(RoomType::Public));

    LogCapture log;
    EXPECT_TRUE(RoomSerializer::toByteArray(Room()).isEmpty());
    EXPECT_TRUE(AttachmentSerializer::toByteArray(Attachment()).isEmpty());
    EXPECT_TRUE(UserSerializer::toByteArray(User()).isEmpty());
    EXPECT_TRUE(RoomPictureSerializer::toByteArray(RoomPicture()).isEmpty());
    ASSERT_TRUE(RoomSerializer::fromByteArray(QByteArray(), &decodedRoom));
    EXPECT_TRUE(decodedRoom.isNull());
    ASSERT_TRUE(AttachmentSerializer::fromByteArray(QByteArray(), &decodedAttachment));
    EXPECT_TRUE(decodedAttachment.isNull());
    EXPECT_TRUE(log.isEmpty());

    // An eleventh element after a complete attachment is not read.
    ArgList longer;
    ArgList::fromByteArray(AttachmentSerializer::toByteArray(serializedAttachment(10)), &longer);
    longer.appendString(QStringLiteral("future field"));
    ASSERT_TRUE(AttachmentSerializer::fromByteArray(longer.toByteArray(), &decodedAttachment));
    EXPECT_EQ(decodedAttachment.attachmentId(), 10);
}

TEST(EntitySerializersTest, EachEntityKeepsItsElementLayout)
{
    // The layouts written out element by element: order and widths (the message type is an Int16, the other
    // enumerations Int8) must not follow any later change of the entities' members.
    ArgList attachment;
    attachment.appendInt64(10);
    attachment.appendInt64(20);
    attachment.appendInt64(30);
    attachment.appendInt8(AttachmentState::UploadFromClientToServerInProgress);
    attachment.appendString(QStringLiteral("report.pdf"));
    attachment.appendInt64(4096);
    attachment.appendByteArray(hex("00FF"));
    attachment.appendByteArray(AttachmentProperties(true).toByteArray());
    attachment.appendInt64(1000);
    attachment.appendInt64(2000);

    ArgList room;
    room.appendInt64(3);
    room.appendInt8(RoomType::Public);
    room.appendString(QStringLiteral("Général"));
    room.appendByteArray(serializedRoom(3).properties().toByteArray());
    room.appendInt64(5);
    room.appendInt64(6);

    ArgList userArgs;
    userArgs.appendInt64(4);
    userArgs.appendString(QStringLiteral("ann"));
    userArgs.appendString(QString());
    userArgs.appendInt8(UserStatus::Active);
    userArgs.appendBool(true);
    userArgs.appendByteArray(user(4).properties().toByteArray());
    userArgs.appendInt64(7);
    userArgs.appendInt64(8);

    TextMessageProperties properties;
    properties.setPriority(TextMessagePriority::High);
    const TextMessage message(7, 1, 2, 6, TextMessageType::Meeting, TextMarkupType::TextHtml, QStringLiteral("Grüße"),
                              properties, 100, 200);
    ArgList text;
    for (const qint64 value : {7, 1, 2, 6})
        text.appendInt64(value);
    text.appendInt16(TextMessageType::Meeting);
    text.appendInt8(TextMarkupType::TextHtml);
    text.appendString(QStringLiteral("Grüße"));
    text.appendByteArray(properties.toByteArray());
    text.appendInt64(100);
    text.appendInt64(200);

    EXPECT_EQ(AttachmentSerializer::toByteArray(serializedAttachment(10)), attachment.toByteArray());
    EXPECT_EQ(AttachmentSerializer::serializedSize(serializedAttachment(10)), attachment.toByteArray().size());
    EXPECT_EQ(RoomSerializer::toByteArray(serializedRoom(3)), room.toByteArray());
    EXPECT_EQ(UserSerializer::toByteArray(user(4)), userArgs.toByteArray());
    EXPECT_EQ(TextMessageSerializer::toByteArray(message), text.toByteArray());
    EXPECT_EQ(TextMessageSerializer::serializedSize(message), text.toByteArray().size());
}

TEST(EntitySerializersTest, ShortListLogsOnlyTheReadFailure)
{
    // A stray status in a list that then ends early: the reader's failure is the one line, the status is never
    // looked at.
    ArgList args;
    args.appendInt64(4);
    args.appendString(QStringLiteral("ann"));
    args.appendString(QString());
    args.appendInt8(9);
    args.appendBool(false);
    User decoded = user(77);
    LogCapture log;
    EXPECT_FALSE(UserSerializer::fromByteArray(args.toByteArray(), &decoded));
    EXPECT_EQ(decoded.userId(), 77);
    EXPECT_EQ(log.singleCritical(), QStringLiteral("Cannot read QByteArray by index 5"));
}

TEST(EntitySerializersTest, UserNeverCarriesItsPasswordHash)
{
    const QByteArray bytes = UserSerializer::toByteArray(user(4));
    EXPECT_FALSE(bytes.contains("5baa61e4"));
    ArgList args;
    ASSERT_TRUE(ArgList::fromByteArray(bytes, &args));
    ASSERT_EQ(args.size(), 8); // the layout keeps the element
    QString hash = QStringLiteral("x");
    ASSERT_TRUE(args.getString(2, &hash));
    EXPECT_TRUE(hash.isEmpty());

    User decoded;
    ASSERT_TRUE(UserSerializer::fromByteArray(bytes, &decoded));
    EXPECT_EQ(decoded.userName(), QStringLiteral("ann"));
    EXPECT_TRUE(decoded.isAdmin());
    EXPECT_EQ(decoded.properties().firstName(), QStringLiteral("Ann"));

    // What a client sends in that element is read as sent.
    ArgList fromClient;
    ArgList::fromByteArray(bytes, &fromClient);
    ArgList rebuilt;
    QString text;
    qint64 number = 0;
    fromClient.getInt64(0, &number);
    rebuilt.appendInt64(number);
    rebuilt.appendString(QStringLiteral("ann"));
    rebuilt.appendString(QStringLiteral("hash"));
    rebuilt.appendInt8(9); // no status: falls back with a log line
    rebuilt.appendBool(false);
    rebuilt.appendByteArray(QByteArray());
    rebuilt.appendInt64(1);
    rebuilt.appendInt64(2);
    LogCapture log;
    ASSERT_TRUE(UserSerializer::fromByteArray(rebuilt.toByteArray(), &decoded));
    EXPECT_EQ(decoded.passwordHash(), QStringLiteral("hash"));
    EXPECT_EQ(decoded.status(), UserStatus(UserStatus::Suspended));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Unexpected intValue:")));
}

TEST(EntitySerializersTest, CollectionsKeepTheirOrderRules)
{
    // A user list keeps its order and its null entries.
    const QList<User> users{user(3), User(), user(1)};
    QList<User> decodedUsers;
    ASSERT_TRUE(UserSerializer::fromByteArray(UserSerializer::toByteArray(users), &decodedUsers));
    ASSERT_EQ(decodedUsers.size(), 3);
    EXPECT_EQ(decodedUsers.at(0).userId(), 3);
    EXPECT_TRUE(decodedUsers.at(1).isNull());
    EXPECT_EQ(decodedUsers.at(2).userId(), 1);

    // Sets come out by id, one per id.
    ArgList twice;
    twice.appendByteArray(AttachmentSerializer::toByteArray(serializedAttachment(9, QStringLiteral("first"))));
    twice.appendByteArray(AttachmentSerializer::toByteArray(serializedAttachment(2)));
    twice.appendByteArray(AttachmentSerializer::toByteArray(serializedAttachment(9, QStringLiteral("second"))));
    AttachmentSet attachments;
    ASSERT_TRUE(AttachmentSerializer::fromByteArray(twice.toByteArray(), &attachments));
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments.at(0).attachmentId(), 2);
    EXPECT_EQ(attachments.at(1).attachmentId(), 9);
    EXPECT_EQ(attachments.at(1).fileName(), QStringLiteral("first")); // the set keeps the first of equal ids

    RoomSet rooms;
    ASSERT_TRUE(RoomSerializer::fromByteArray(RoomSerializer::toByteArray(RoomSet(QList<Room>{serializedRoom(8), serializedRoom(4)})), &rooms));
    ASSERT_EQ(rooms.size(), 2);
    EXPECT_EQ(rooms.at(0).roomId(), 4);
    ASSERT_TRUE(RoomSerializer::fromByteArray(QByteArray(), &rooms));
    EXPECT_TRUE(rooms.isEmpty());
}

TEST(EntitySerializersTest, RefusalsLeaveTheOutputAlone)
{
    // The room's type as Int16 instead of Int8.
    ArgList wrongType;
    wrongType.appendInt64(1);
    wrongType.appendInt16(1);
    ArgList setWithInt64;
    setWithInt64.appendByteArray(AttachmentSerializer::toByteArray(serializedAttachment(1)));
    setWithInt64.appendInt64(5);
    ArgList setWithNull;
    setWithNull.appendByteArray(RoomSerializer::toByteArray(serializedRoom(1)));
    setWithNull.appendByteArray(QByteArray());

    const struct {
        const char *name;
        std::function<bool()> decode;
        const char *line;
    } cases[] = {
        {"room type Int16",
         [&] {
             Room r = serializedRoom(77);
             const bool ok = RoomSerializer::fromByteArray(wrongType.toByteArray(), &r);
             EXPECT_EQ(r.roomId(), 77);
             return ok;
         },
         "Cannot read qint8 by index 1"},
        {"no argument list",
         [&] {
             User u = user(77);
             const bool ok = UserSerializer::fromByteArray(hex("FF00"), &u);
             EXPECT_EQ(u.userId(), 77);
             return ok;
         },
         "Cannot create ArgList from QByteArray"},
        {"set element not a ByteArray",
         [&] {
             AttachmentSet set(QList<Attachment>{serializedAttachment(77)});
             const bool ok = AttachmentSerializer::fromByteArray(setWithInt64.toByteArray(), &set);
             EXPECT_EQ(set.size(), 1);
             EXPECT_EQ(set.at(0).attachmentId(), 77);
             return ok;
         },
         "Cannot read QByteArray by index 1"},
        {"empty element in a set",
         [&] {
             RoomSet set;
             const bool ok = RoomSerializer::fromByteArray(setWithNull.toByteArray(), &set);
             EXPECT_TRUE(set.isEmpty());
             return ok;
         },
         "Empty element in a room set"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        EXPECT_FALSE(c.decode()) << c.name;
        EXPECT_TRUE(log.contains(QtCriticalMsg, QString::fromLatin1(c.line))) << c.name << log.text().toStdString();
    }
}

} // namespace
