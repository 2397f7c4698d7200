/*
 * Encodes messages, session infos, users to import and server health into argument lists and
 * checks what comes back. Broken input is mostly built by hand as an ArgList, which allows types
 * and lengths the serializers would not write themselves. A refused decode must leave the caller's
 * object as it was, so those tests fill the target first and look at it afterwards. Logging
 * differs: the message and session tests expect a log entry on refusal, while the import test
 * expects silence.
 */
#include "arg_list.h"
#include "hex_bytes.h"
#include "log_capture.h"
#include "server_health_serializer.h"
#include "text_message_serializer.h"
#include "user_session_info_serializer.h"
#include "users_to_import_serializer.h"

#include <gtest/gtest.h>

using namespace client_server_protocol;
using namespace client_server_protocol_impl;

namespace {

// A message whose serialized bytes are exactly `size` long: the text fills what the fixed fields leave.
TextMessage serializedTextMessage(qint64 id, int size = 100)
{
    // Encoded once with an empty text to measure the other fields. The type and markup differ from
    // those of the returned message, which works only while these fields take the same number of
    // bytes whatever their value. If the measured part were 60 bytes, a size of 100 would give 40
    // letters; the size must not be smaller than that part.
    TextMessage message(id, 2, 3, 0, TextMessageType::Regular, TextMarkupType::TextPlain, QString(), TextMessageProperties(),
                        4, 5);
    const int fixed = TextMessageSerializer::toByteArray(message).size();
    return TextMessage(id, 2, 3, 0, TextMessageType::Issue, TextMarkupType::TextMarkdown,
                       QString(size - fixed, QLatin1Char('t')), TextMessageProperties(), 4, 5);
}

TEST(TextMessageSerializerTest, RoundTripAndFallbackType)
{
    TextMessageProperties properties;
    properties.setPriority(TextMessagePriority::High);
    const TextMessage original(7, 1, 2, 6, TextMessageType::Meeting, TextMarkupType::TextHtml,
                               QStringLiteral("<b>Grüße</b>"), properties, 100, 200);
    TextMessage decoded;
    ASSERT_TRUE(TextMessageSerializer::fromByteArray(TextMessageSerializer::toByteArray(original), &decoded));
    EXPECT_EQ(decoded, original);
    // A null message encodes to no bytes at all, and serializedSize has to agree with 0.
    EXPECT_TRUE(TextMessageSerializer::toByteArray(TextMessage()).isEmpty());
    // The size is known without encoding, for texts of every width and properties of any length.
    properties.setIssueAssignees(FlatSet<qint64>(QList<qint64>{4, 5, 6}));
    // The second text has characters of 2, 3 and 4 bytes in UTF-8, the last being two QChars, so a
    // size computed from the character count would be wrong.
    for (const QString &text : {QString(), QStringLiteral("\u00e9\u4e2d\U0001F600"), QString(5000, QChar('x'))}) {
        const TextMessage message(7, 1, 2, 6, TextMessageType::Meeting, TextMarkupType::TextHtml, text, properties, 100,
                                  200);
        EXPECT_EQ(TextMessageSerializer::serializedSize(message), TextMessageSerializer::toByteArray(message).size());
    }
    EXPECT_EQ(TextMessageSerializer::serializedSize(TextMessage()), 0);

    ArgList args;
    ArgList::fromByteArray(TextMessageSerializer::toByteArray(original), &args);
    ArgList changed;
    // The first four 64-bit fields are copied unchanged, so the type that follows is the only
    // unusual value in the rebuilt list.
    for (qsizetype i = 0; i < 4; ++i) {
        qint64 value = 0;
        args.getInt64(i, &value);
        changed.appendInt64(value);
    }
    // 300 fits the 16-bit element but is no known type. Decoding still succeeds, falls back to
    // Regular and logs the value; the other fields are valid, including the empty byte array for
    // the properties.
    changed.appendInt16(300);
    changed.appendInt8(1);
    changed.appendString(QStringLiteral("x"));
    changed.appendByteArray(QByteArray());
    changed.appendInt64(1);
    changed.appendInt64(2);
    LogCapture log;
    ASSERT_TRUE(TextMessageSerializer::fromByteArray(changed.toByteArray(), &decoded));
    EXPECT_EQ(decoded.textMessageType(), TextMessageType(TextMessageType::Regular));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Unexpected value:")));
}

TEST(TextMessageSerializerTest, SetEncodingStopsAtTheByteLimit)
{
    // Messages of 300 bytes each take 305 in the list (tag and length of their element).
    const int size = 300;
    const int element = size + 5;
    ASSERT_EQ(TextMessageSerializer::toByteArray(serializedTextMessage(1, size)).size(), size);
    // Given as 3, 1, 2; the loop below expects 1, 2, 3, so the limit drops the highest ids first.
    const TextMessageSet three(QList<TextMessage>{serializedTextMessage(3, size), serializedTextMessage(1, size), serializedTextMessage(2, size)});
    // With elements of 305 bytes, a limit of 615 holds two (610) and 914 still two, while 915
    // holds exactly three. 304 is one byte too small for the first, 305 just enough, and a
    // negative limit writes nothing.
    const struct {
        int maxBytes;
        int count;
    } cases[] = {{2 * element + 5, 2}, {3 * element - 1, 2}, {3 * element, 3}, {element - 1, 0},
                 {element, 1},         {2147483647, 3},      {-1, 0}};
    for (const auto &c : cases) {
        // Starts at an impossible value, so a count that was never written cannot pass as 0.
        int count = -5;
        const QByteArray bytes = TextMessageSerializer::toByteArray(three, c.maxBytes, &count);
        EXPECT_EQ(count, c.count) << c.maxBytes;
        // The size is an exact multiple of 305: the list adds no header of its own, and no part of
        // a message that did not fit is left behind.
        EXPECT_EQ(bytes.size(), element * c.count) << c.maxBytes;
        TextMessageSet decoded;
        ASSERT_TRUE(TextMessageSerializer::fromByteArray(bytes, &decoded));
        ASSERT_EQ(decoded.size(), c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(decoded.at(i).textMessageId(), i + 1); // a prefix in id order
    }
    int count = -5;
    EXPECT_TRUE(TextMessageSerializer::toByteArray(TextMessageSet(), 100, &count).isEmpty());
    EXPECT_EQ(count, 0);
    // The count is optional, and null is accepted for it.
    EXPECT_EQ(TextMessageSerializer::toByteArray(three, 2147483647, nullptr).size(), 3 * element);
}

TEST(TextMessageSerializerTest, SetRefusesNullAndBrokenElements)
{
    ArgList withNull;
    withNull.appendByteArray(TextMessageSerializer::toByteArray(serializedTextMessage(1)));
    // An empty element is what a null message encodes to. The good message before it does not save
    // the list.
    withNull.appendByteArray(QByteArray());
    ArgList withBroken;
    withBroken.appendByteArray(hex("0801"));
    for (const ArgList &bad : {withNull, withBroken}) {
        // Filled beforehand, so the size of 1 afterwards shows that a failed decode neither
        // cleared nor extended the set.
        TextMessageSet set(QList<TextMessage>{serializedTextMessage(9)});
        LogCapture log;
        EXPECT_FALSE(TextMessageSerializer::fromByteArray(bad.toByteArray(), &set));
        EXPECT_EQ(set.size(), 1);
        EXPECT_FALSE(log.isEmpty());
    }
}

TEST(UserSessionInfoSerializerTest, RoundTripAndTypeCheck)
{
    const UserSessionInfo info(QByteArray(16, '\x11'), 1234, 0x7F000001u, ClientType::Android);
    const UserSessionInfoList list(QList<UserSessionInfo>{info, UserSessionInfo(), info});
    UserSessionInfoList decoded;
    ASSERT_TRUE(UserSessionInfoSerializer::fromByteArray(UserSessionInfoSerializer::toByteArray(list), &decoded));
    EXPECT_EQ(decoded, list); // order and null entries kept

    // The third element is a signed 32-bit integer where an unsigned one is expected. Both are
    // equally wide, so only the type check can tell them apart.
    ArgList int32Address;
    int32Address.appendByteArray(QByteArray(16, '\x11'));
    int32Address.appendInt64(1);
    int32Address.appendInt32(1);
    int32Address.appendInt8(1);
    UserSessionInfo single = info;
    LogCapture log;
    EXPECT_FALSE(UserSessionInfoSerializer::fromByteArray(int32Address.toByteArray(), &single));
    EXPECT_EQ(single, info);
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Cannot read quint32 by index 2")));
}

UserToImport userToImport(const QString &name)
{
    UserProperties properties;
    properties.setNickname(QStringLiteral("nick"));
    // The room ids contain 5 twice and out of order; FlatSet turns them into 3 and 5 before
    // anything is encoded.
    return UserToImport(name, QStringLiteral("pa55"), UserStatus::Suspended, true, properties, FlatSet<qint64>{5, 3, 5},
                        FlatSet<qint64>{9});
}

TEST(UsersToImportSerializerTest, RoundTripSortsIdSets)
{
    ArgList element;
    element.appendString(QStringLiteral("bob"));
    element.appendString(QStringLiteral("pw"));
    element.appendInt8(0);
    element.appendBool(false);
    element.appendByteArray(QByteArray());
    // Written as a raw list, past FlatSet, so the decoder itself has to sort the ids and drop the
    // repeated 5.
    element.appendInt64List({5, 3, 5});
    element.appendInt64List({});
    ArgList list;
    list.appendByteArray(element.toByteArray());
    list.appendByteArray(UsersToImportSerializer::toByteArray(userToImport(QStringLiteral("amy"))));
    QList<UserToImport> decoded;
    ASSERT_TRUE(UsersToImportSerializer::fromByteArray(list.toByteArray(), &decoded));
    ASSERT_EQ(decoded.size(), 2);
    EXPECT_EQ(decoded.at(0).roomIds(), (FlatSet<qint64>{3, 5}));
    EXPECT_EQ(decoded.at(0).password(), QStringLiteral("pw"));
    EXPECT_EQ(decoded.at(1).moderatedRoomIds(), FlatSet<qint64>{9});
    EXPECT_EQ(decoded.at(1).properties().nickname(), QStringLiteral("nick"));
    EXPECT_EQ(decoded.at(1).status(), UserStatus(UserStatus::Suspended));
    QList<UserToImport> again;
    ASSERT_TRUE(UsersToImportSerializer::fromByteArray(UsersToImportSerializer::toByteArray(decoded), &again));
    // Compares the encodings of the first and second decode, not the original input, whose
    // unsorted ids would give different bytes.
    EXPECT_EQ(UsersToImportSerializer::toByteArray(again), UsersToImportSerializer::toByteArray(decoded));
    // The text form of a user must not contain the password, as it may end up in a log.
    EXPECT_FALSE(userToImport(QStringLiteral("x")).toString().contains(QStringLiteral("pa55")));

    // No bytes are a valid empty list, and success replaces the target: the two users decoded
    // earlier must be gone.
    ASSERT_TRUE(UsersToImportSerializer::fromByteArray(QByteArray(), &decoded));
    EXPECT_TRUE(decoded.isEmpty());
}

TEST(UsersToImportSerializerTest, UnreadableListsFailInsteadOfShrinking)
{
    ArgList withNull;
    withNull.appendByteArray(UsersToImportSerializer::toByteArray(userToImport(QStringLiteral("a"))));
    withNull.appendByteArray(QByteArray());
    ArgList broken;
    broken.appendByteArray(hex("1A01000000"));
    // Two inputs that are no readable list, then two readable lists with a null and a broken user.
    // All must fail as a whole, since skipping a bad entry would quietly import fewer users.
    const QList<QByteArray> cases = {hex("FF"), hex("0102"), withNull.toByteArray(), broken.toByteArray()};
    for (const QByteArray &bytes : cases) {
        QList<UserToImport> decoded{userToImport(QStringLiteral("kept"))};
        LogCapture log;
        EXPECT_FALSE(UsersToImportSerializer::fromByteArray(bytes, &decoded)) << bytes.toHex().constData();
        ASSERT_EQ(decoded.size(), 1);
        EXPECT_EQ(decoded.at(0).userName(), QStringLiteral("kept"));
        EXPECT_TRUE(log.isEmpty()); // passwords travel here: nothing is logged
    }
}

TEST(ServerHealthSerializerTest, OptionalFreeDiskSpace)
{
    // The fourth argument, 44, is the free disk space. It is encoded last, at index 15, and not in
    // constructor order, which is what lets it be optional.
    const ZureduDovadoHealth health(1, 2, 3, 44, 5, 6, 7, 8, 9, 10.5, 11.25, 12.125, 13, 14, 15, 16);
    const QByteArray bytes = ServerHealthSerializer::toArgs(health);
    ArgList args;
    ASSERT_TRUE(ArgList::fromByteArray(bytes, &args));
    ASSERT_EQ(args.size(), 16);
    qint64 last = 0;
    ASSERT_TRUE(args.getInt64(15, &last));
    EXPECT_EQ(last, 44);

    ZureduDovadoHealth decoded;
    ASSERT_TRUE(ServerHealthSerializer::fromArgs(bytes, &decoded));
    EXPECT_EQ(ServerHealthSerializer::toArgs(decoded), bytes);
    // Exact comparison is fine because 12.125 has an exact binary representation.
    EXPECT_EQ(decoded.cpuUsageByMainThreadInPercents(), 12.125);

    // With 15 elements the free disk space is missing and reads as -1, while the other fields keep
    // their places. Removing one more takes away a required field, and the refused decode leaves
    // the earlier -1 in place.
    args.removeLast();
    ASSERT_TRUE(ServerHealthSerializer::fromArgs(args.toByteArray(), &decoded));
    EXPECT_EQ(decoded.freeDiskSpaceInBytes(), -1);
    EXPECT_EQ(decoded.udpDataOutputInBytesPerSecond(), 16);
    args.removeLast();
    EXPECT_FALSE(ServerHealthSerializer::fromArgs(args.toByteArray(), &decoded));
    EXPECT_EQ(decoded.freeDiskSpaceInBytes(), -1);

    // Empty bytes give a null health object, but a null one is not encoded as empty bytes: it
    // writes all 16 fields.
    ASSERT_TRUE(ServerHealthSerializer::fromArgs(QByteArray(), &decoded));
    EXPECT_TRUE(decoded.isNull());
    EXPECT_EQ(ArgList().size(), 0);
    ArgList nullArgs;
    ASSERT_TRUE(ArgList::fromByteArray(ServerHealthSerializer::toArgs(ZureduDovadoHealth()), &nullArgs));
    EXPECT_EQ(nullArgs.size(), 16); // written field by field even when null
}

} // namespace
