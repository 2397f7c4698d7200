// The decoders of the version 8 records: what each key does, and that a defect skips only its own entry.
#include "arg_list.h"
#include "log_capture.h"
#include "v8_to_v9_database_convertor.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// Writes the value least significant byte first, whatever the byte order of the host: 258 becomes
// 02 01 followed by six zero bytes. The cast to quint64 makes the right shift well defined for
// negative numbers too.
QByteArray int64Bytes(qint64 value)
{
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((quint64(value) >> (8 * i)) & 0xff);
    return bytes;
}

// Builds one profile field as a list of its own: the int16 key, then whatever the callback
// appends. The result is bytes because a profile is a list of such serialized lists, nested one
// level deep. A callback that appends nothing yields a key without a value, which the test of
// damaged fields uses.
QByteArray profileField(qint16 key, const std::function<void(ArgList &)> &appendValue)
{
    ArgList field;
    field.appendInt16(key);
    appendValue(field);
    return field.toByteArray();
}

struct DecodedMessage {
    TextMessageType type = TextMessageType(TextMessageType::Regular);
    TextMessageProperties properties;
};

// The decoder reports through its two pointers and changes just what the metadata names, so the
// message starts from defaults and a key that is skipped shows up as a default left in place.
DecodedMessage decodeMetadata(const QByteArray &metadata)
{
    DecodedMessage message;
    V8ToV9DatabaseConvertor::processSerializedTextMessageMetadata(metadata, &message.type, &message.properties);
    return message;
}

} // namespace

// The priority is set beforehand so that a decoder which resets the properties on empty input
// would be noticed; with default properties such a reset would look the same as no change. Empty
// input is also no parse error, hence the check that no line is logged.
TEST(V8MetadataDecoder, EmptyMetadataChangesNothingAndLogsNothing)
{
    LogCapture capture;
    DecodedMessage message;
    message.properties.setPriority(TextMessagePriority(TextMessagePriority::High));
    V8ToV9DatabaseConvertor::processSerializedTextMessageMetadata(QByteArray(), &message.type, &message.properties);
    EXPECT_EQ(message.type, TextMessageType(TextMessageType::Regular));
    TextMessageProperties expected;
    expected.setPriority(TextMessagePriority(TextMessagePriority::High));
    EXPECT_EQ(message.properties, expected);
    EXPECT_TRUE(capture.lines().isEmpty());
}

// Metadata is a flat list in which an int8 key is followed by its value, and the key decides the
// width of that value: key 1 needs an int16, since 256 does not fit into eight bits, and key 5 an
// int64. The keys come in the order 1, 4, 5, 3, so decoding must not depend on ascending keys.
TEST(V8MetadataDecoder, IssueWithTypeAndAssignee)
{
    ArgList metadata;
    metadata.appendInt8(1);
    metadata.appendInt16(256);
    metadata.appendInt8(4);
    metadata.appendInt8(3);
    metadata.appendInt8(5);
    metadata.appendInt64(42);
    metadata.appendInt8(3);
    metadata.appendInt8(5);
    const DecodedMessage message = decodeMetadata(metadata.toByteArray());
    EXPECT_EQ(message.type, TextMessageType(TextMessageType::Issue));
    EXPECT_EQ(message.properties.issueType(), IssueType(IssueType::Bug));
    EXPECT_EQ(message.properties.issueStatus(), IssueStatus(IssueStatus::Done));
    EXPECT_EQ(message.properties.issueAssignees(), FlatSet<qint64>({42}));
}

// Covers the values that are packed as raw bytes. The meeting time is 16 bytes, the start and then
// the duration, here 3600000 ms or one hour. Key 6 holds another serialized list, whose keys are
// int16 instead of int8.
TEST(V8MetadataDecoder, MeetingTimeAndNestedProperties)
{
    ArgList properties;
    properties.appendInt16(1);
    // The timestamp is taken from the first eight bytes, and the four bytes behind it are ignored
    // without a warning.
    properties.appendByteArray(int64Bytes(1700000000123) + "tail");
    properties.appendInt16(2);
    // A read timestamp is a pair of the user's id and the time, so user 7 is later looked up with
    // value(7).
    properties.appendByteArray(int64Bytes(7) + int64Bytes(1700000000500));
    // Inner key 3 is accepted and dropped silently; the check for no warnings at the end depends
    // on that, whereas key 4 is reported as incorrect in the test of short values.
    properties.appendInt16(3);
    properties.appendByteArray("ignored");
    ArgList metadata;
    metadata.appendInt8(1);
    metadata.appendInt16(512);
    metadata.appendInt8(2);
    metadata.appendByteArray(int64Bytes(1700000100000) + int64Bytes(3600000));
    metadata.appendInt8(6);
    metadata.appendByteArray(properties.toByteArray());

    LogCapture capture;
    const DecodedMessage message = decodeMetadata(metadata.toByteArray());
    EXPECT_EQ(message.type, TextMessageType(TextMessageType::Meeting));
    EXPECT_EQ(message.properties.dateTimeDuration(), DateTimeDuration(1700000100000, 3600000));
    EXPECT_EQ(message.properties.lastEditedUtcMillis(), 1700000000123);
    EXPECT_EQ(message.properties.textMessageReadTimestamps().value(7), 1700000000500);
    EXPECT_TRUE(capture.messages(QtWarningMsg).isEmpty());
}

// The number in a warning is a position in the flat list, counting keys and values alike. In the
// last case key 4 and its value take positions 0 and 1, key 3 takes 2, and the absent value is
// reported at 3.
TEST(V8MetadataDecoder, DefectsSkipOnlyTheirEntry)
{
    struct Case {
        const char *name;
        std::function<void(ArgList &)> build;
        QString warning;
    };
    const QList<Case> cases = {
        {"unparsable bytes", nullptr, QStringLiteral("Incorrect serialized message metadata data")},
        {"key of another type", [](ArgList &l) { l.appendInt16(1); l.appendInt16(256); },
         QStringLiteral("Incorrect metadata type at 0")},
        {"key out of range", [](ArgList &l) { l.appendInt8(7); l.appendInt16(256); },
         QStringLiteral("Incorrect metadata type at 0")},
        {"value of another type", [](ArgList &l) { l.appendInt8(1); l.appendInt8(1); },
         QStringLiteral("Incorrect metadata value type at 1")},
        {"key without value", [](ArgList &l) { l.appendInt8(4); l.appendInt8(3); l.appendInt8(3); },
         QStringLiteral("Incorrect metadata value type at 3")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ArgList metadata;
        // An empty function marks the case whose bytes are no serialized list at all; calling it
        // would throw, so it is tested here and again when the input is chosen.
        if (c.build)
            c.build(metadata);
        LogCapture capture;
        const DecodedMessage message =
            decodeMetadata(c.build ? metadata.toByteArray() : QByteArray("\x04\x01", 2));
        EXPECT_EQ(message.type, TextMessageType(TextMessageType::Regular));
        // The whole list is compared, so one defect gives exactly one warning. After a bad key the
        // decoder has to step over its value as well: reading the int16 256 as the next key would
        // add a second warning at position 1.
        EXPECT_EQ(capture.messages(QtWarningMsg), QStringList{c.warning});
    }
}

// Fifteen bytes are one short of the two int64 values a meeting time needs, so the start must not
// be taken alone and the duration stays null.
TEST(V8MetadataDecoder, RejectedMeetingTimeLeavesItNull)
{
    ArgList metadata;
    metadata.appendInt8(2);
    metadata.appendByteArray(QByteArray(15, '\1'));
    EXPECT_TRUE(decodeMetadata(metadata.toByteArray()).properties.dateTimeDuration().isNull());
}

// Positions run 0 to 7 in pairs. The four bytes at 1 are too short for a timestamp, the empty
// value at 3 is passed over silently, and the int8 at 5 has the wrong type. That last warning
// names position 4, the key, unlike the metadata decoder, which names the position of the value.
TEST(V8MetadataPropertiesDecoder, ShortOrEmptyValuesKeepWhatWasThere)
{
    ArgList properties;
    properties.appendInt16(1);
    properties.appendByteArray("1234");
    properties.appendInt16(2);
    properties.appendByteArray(QByteArray());
    properties.appendInt16(2);
    properties.appendInt8(0);
    properties.appendInt16(4);
    properties.appendByteArray("x");

    // Both properties that the damaged entries address get values first, so that overwriting them
    // with zero or an empty map would break the comparison with the copy.
    TextMessageProperties decoded;
    decoded.setLastEditedUtcMillis(99);
    decoded.setTextMessageReadTimestamps(TextMessageReadTimestamps({{5, 6}}));
    const TextMessageProperties before = decoded;
    LogCapture capture;
    V8ToV9DatabaseConvertor::processSerializedTextMessageMetadataProperties(properties.toByteArray(), &decoded);
    EXPECT_EQ(decoded, before);
    EXPECT_EQ(capture.messages(QtWarningMsg),
              (QStringList{QStringLiteral("Failed to read last edited timestamp"),
                           QStringLiteral("Incorrect property data type at 4"),
                           QStringLiteral("Incorrect property key type at 6")}));
}

// Keys 1 to 13 are each given a value of the type they expect: a string, an int64 for key 6, or a
// string list from key 10 on. The fields are decoded in list order, which is why the second field
// with key 2 replaces Ada by Augusta.
TEST(V8ProfileDecoder, EveryFieldReachesItsMember)
{
    ArgList fields;
    const auto text = [&](qint16 key, const QString &value) {
        fields.appendByteArray(profileField(key, [&](ArgList &f) { f.appendString(value); }));
    };
    const auto texts = [&](qint16 key, const QStringList &value) {
        fields.appendByteArray(profileField(key, [&](ArgList &f) { f.appendStringList(value); }));
    };
    text(1, QStringLiteral("Dr."));
    text(2, QStringLiteral("Ada"));
    text(3, QStringLiteral("Q"));
    text(4, QStringLiteral("Lovelace"));
    text(5, QStringLiteral("ada"));
    // The date travels as a Julian day number; 2451545 is 1 January 2000.
    fields.appendByteArray(profileField(6, [](ArgList &f) { f.appendInt64(2451545); }));
    text(7, QStringLiteral("Engineer"));
    text(8, QStringLiteral("R&D"));
    text(9, QStringLiteral("Engines"));
    texts(10, {QStringLiteral("+1"), QStringLiteral("+2")});
    texts(11, {QStringLiteral("a@x"), QStringLiteral("b@x")});
    texts(12, {QStringLiteral("https://x")});
    texts(13, {QStringLiteral("Main St")});
    text(2, QStringLiteral("Augusta")); // a later field of the same key wins

    const UserProperties properties = V8ToV9DatabaseConvertor::userPropsFromSerializedProfileFields(fields.toByteArray());
    EXPECT_EQ(properties.title(), QStringLiteral("Dr."));
    EXPECT_EQ(properties.firstName(), QStringLiteral("Augusta"));
    EXPECT_EQ(properties.middleName(), QStringLiteral("Q"));
    EXPECT_EQ(properties.lastName(), QStringLiteral("Lovelace"));
    EXPECT_EQ(properties.nickname(), QStringLiteral("ada"));
    EXPECT_EQ(properties.dateOfBirth(), QDate(2000, 1, 1));
    EXPECT_EQ(properties.jobTitle(), QStringLiteral("Engineer"));
    EXPECT_EQ(properties.jobDepartment(), QStringLiteral("R&D"));
    EXPECT_EQ(properties.jobDescription(), QStringLiteral("Engines"));
    EXPECT_EQ(properties.phoneNumbers(), (QStringList{QStringLiteral("+1"), QStringLiteral("+2")}));
    // Of the two addresses sent just the first is kept, while the phone numbers above keep both
    // entries.
    EXPECT_EQ(properties.emailAddresses(), QStringList{QStringLiteral("a@x")});
    EXPECT_EQ(properties.socialProfileUrls(), QStringList{QStringLiteral("https://x")});
    EXPECT_EQ(properties.postalAddresses(), QStringList{QStringLiteral("Main St")});
}

// The last value is one day below the smallest Julian day QDate can hold, and the second lies far
// above the largest. The day -1 is within QDate's own range, so its null result cannot come from
// QDate's range check.
TEST(V8ProfileDecoder, DateOfBirthOutsideTheCalendarIsNull)
{
    for (const qint64 julianDay : {qint64(-1), qint64(1000000000000000), qint64(-784350574880)}) {
        ArgList fields;
        fields.appendByteArray(profileField(6, [&](ArgList &f) { f.appendInt64(julianDay); }));
        EXPECT_TRUE(V8ToV9DatabaseConvertor::userPropsFromSerializedProfileFields(fields.toByteArray())
                        .dateOfBirth()
                        .isNull())
            << julianDay;
    }
}

// The two inputs end differently. Empty bytes count as a profile without fields and give an email
// list with one empty entry, whereas bytes that cannot be parsed give default properties, whose
// email list has no entry, and a warning.
TEST(V8ProfileDecoder, EmptyAndUnparsableProfiles)
{
    const UserProperties empty = V8ToV9DatabaseConvertor::userPropsFromSerializedProfileFields(QByteArray());
    EXPECT_EQ(empty.emailAddresses(), QStringList{QString()});
    EXPECT_TRUE(empty.dateOfBirth().isNull());

    LogCapture capture;
    const UserProperties broken =
        V8ToV9DatabaseConvertor::userPropsFromSerializedProfileFields(QByteArray("\x1a\xff\xff\xff\x7f", 5));
    EXPECT_EQ(broken, UserProperties());
    EXPECT_TRUE(broken.emailAddresses().isEmpty());
    EXPECT_EQ(capture.messages(QtWarningMsg), QStringList{QStringLiteral("Invalid serialized profile fields data")});
}

// Here a position counts whole fields, from Bob at 0 to the key without a value at 5. Each damaged
// field costs one warning and decoding goes on behind it. Key 14 is one past the last known key,
// and the failed email field leaves the same single empty entry as an empty profile.
TEST(V8ProfileDecoder, DamagedFieldsAreSkipped)
{
    ArgList fields;
    fields.appendByteArray(profileField(2, [](ArgList &f) { f.appendString(QStringLiteral("Bob")); }));
    fields.appendInt64(7);
    fields.appendByteArray(profileField(4, [](ArgList &f) { f.appendInt64(5); }));
    fields.appendByteArray(profileField(14, [](ArgList &f) { f.appendString(QStringLiteral("x")); }));
    fields.appendByteArray(QByteArray("\x1a\xff\xff\xff\x7f", 5));
    fields.appendByteArray(profileField(11, [](ArgList &) {}));

    LogCapture capture;
    const UserProperties properties =
        V8ToV9DatabaseConvertor::userPropsFromSerializedProfileFields(fields.toByteArray());
    EXPECT_EQ(properties.firstName(), QStringLiteral("Bob"));
    EXPECT_TRUE(properties.lastName().isEmpty());
    EXPECT_EQ(properties.emailAddresses(), QStringList{QString()});
    EXPECT_EQ(capture.messages(QtWarningMsg),
              (QStringList{QStringLiteral("Serialized profile field at 1 has incorrect type"),
                           QStringLiteral("Invalid value of profile field at 2"),
                           QStringLiteral("Invalid type of profile field at 3"),
                           QStringLiteral("Failed to deserialize profile field at 4"),
                           QStringLiteral("Invalid value of profile field at 5")}));
}
