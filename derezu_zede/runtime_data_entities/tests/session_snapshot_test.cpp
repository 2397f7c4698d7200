/*
 * Checks how push options, session properties and telemetry are written to bytes and read back,
 * with weight on input that is missing, mistyped or cut short. The properties are a keyed map that
 * carries the push options as nested bytes, so reading a session runs both decoders. Damaged input
 * has to end in a usable value, and several tests also pin whether a log line accompanies it,
 * since the decoders differ in that.
 */
#include "arg_list.h"
#include "arg_map.h"
#include "log_capture.h"
#include "user_push_notification_options.h"
#include "telemetry_snapshot.h"
#include "user_session_diagnostic_settings.h"
#include "user_session_snapshot.h"

#include <gtest/gtest.h>

namespace {

// Builds the set through a list because the callers pass plain enum values, which must first be
// wrapped as PresenceStatus.
FlatSet<PresenceStatus> statuses(std::initializer_list<PresenceStatus::Value> values)
{
    QList<PresenceStatus> list;
    for (const PresenceStatus::Value value : values)
        list.append(PresenceStatus(value));
    return FlatSet<PresenceStatus>(list);
}

} // namespace

TEST(UserPushNotificationOptionsTest, DefaultsAndTheirExactBytes)
{
    // By default pushes are on for each listed status except Undefined (0) and Offline (1). The
    // last five bytes below are those status numbers, in the same order as in the text.
    const UserPushNotificationOptions options;
    EXPECT_TRUE(options.isPushNotificationsEnabled());
    EXPECT_EQ(options.toByteArray().toHex(' '), "01 01 0c 05 00 00 00 02 03 05 06 07");
    EXPECT_EQ(options.toString(),
              "UserPushNotificationOptions[m_isPushNotificationsEnabled=true, "
              "m_presenceStatusesWithPushEnabled={2,3,5,6,7}]");
}

TEST(UserPushNotificationOptionsTest, ReadingKeepsOrderedUniqueStatusesAsTheyCome)
{
    ArgList args;
    args.appendBool(false);
    // Unsorted, with 2 twice and with the unlisted 4: reading sorts and removes the repeat, giving
    // 2, 4, 7, but does not filter.
    args.appendInt8List({7, 2, 2, 4});
    LogCapture log;
    const UserPushNotificationOptions options = UserPushNotificationOptions::fromByteArray(args.toByteArray());
    EXPECT_EQ(log.size(), 0);
    EXPECT_FALSE(options.isPushNotificationsEnabled());
    // 4 is no presence status, but a client's choice is kept as sent.
    QList<int> numbers;
    for (const PresenceStatus &status : options.presenceStatusesWithPushEnabled())
        numbers.append(status.toInt());
    EXPECT_EQ(numbers, QList<int>({2, 4, 7}));
    // The options read above are written and read once more, which shows that the unlisted 4 also
    // survives being written.
    EXPECT_EQ(UserPushNotificationOptions::fromByteArray(options.toByteArray()), options);
}

TEST(UserPushNotificationOptionsTest, UnreadableBytesGiveTheDefaults)
{
    // The false in this list is readable, yet it is not kept: a list without its second argument
    // gives the defaults as a whole, with pushes enabled.
    ArgList boolOnly;
    boolOnly.appendBool(false);
    ArgList wrongTypes;
    wrongTypes.appendInt32(1);
    wrongTypes.appendInt8List({2});
    // Empty bytes count as nothing stored and stay silent, while each of the other inputs logs
    // exactly one critical line.
    const struct {
        const char *name;
        QByteArray bytes;
        bool logs;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"no argument list", QByteArray::fromHex("ff0102"), true},
        {"bool only", boolOnly.toByteArray(), true},
        {"wrong types", wrongTypes.toByteArray(), true},
        {"list length past the end", QByteArray::fromHex("01010cffffff7f02"), true},
    };
    for (const auto &c : cases) {
        // Created anew for each case, so the line count belongs to that case alone.
        LogCapture log;
        EXPECT_EQ(UserPushNotificationOptions::fromByteArray(c.bytes), UserPushNotificationOptions()) << c.name;
        EXPECT_EQ(log.size(), c.logs ? 1 : 0) << c.name;
        if (c.logs) {
            EXPECT_FALSE(log.singleCritical().isEmpty()) << c.name;
        }
    }
}

TEST(UserSessionSnapshotTest, PropertiesSurviveTheirByteForm)
{
    const UserPushNotificationOptions options(false, statuses({PresenceStatus::Available}));
    // The device token is empty and the flag is false on purpose, to show below that such values
    // are written and not skipped.
    const UserSessionSnapshotProperties properties(ClientType(ClientType::iOS), QString(), QStringLiteral("voip-7"),
                                                   QByteArray::fromHex("00ff10"), false, options);
    const QByteArray bytes = properties.toByteArray();

    ArgMap map;
    // The map is read directly here, so the key numbers are checked apart from the properties' own
    // decoder. An assertion is used because the checks that follow mean nothing without a map.
    ASSERT_TRUE(ArgMap::fromByteArray(bytes, &map));
    // 5 is the number of iOS. The fallback -1 is no client type, so a missing key could not pass
    // for one.
    EXPECT_EQ(map.int8Value(1, -1), 5);
    EXPECT_EQ(map.stringValue(3, QString()), "voip-7");
    EXPECT_EQ(map.byteArrayValue(6, QByteArray()), options.toByteArray());
    // Starts with a text that was never written, so an empty result proves that getString stored
    // something.
    QString deviceToken = QStringLiteral("unset");
    EXPECT_TRUE(map.getString(2, &deviceToken)); // written even when empty
    EXPECT_TRUE(deviceToken.isEmpty());
    // Starts as true for the same reason: only a real read can turn it to false.
    bool flag = true;
    EXPECT_TRUE(map.getBool(5, &flag));
    EXPECT_FALSE(flag);

    LogCapture log;
    const UserSessionSnapshotProperties read = UserSessionSnapshotProperties::fromByteArray(bytes);
    EXPECT_EQ(log.size(), 0);
    EXPECT_EQ(read, properties);
    EXPECT_TRUE(read.clientDeviceToken().isEmpty());
    // The key contains a zero byte, which must not end it early.
    EXPECT_EQ(read.pushNotificationEncryptionKey(), QByteArray::fromHex("00ff10"));

    const UserSessionSnapshot snapshot(QByteArray(32, '\x5a'), 12, read, 1700000000123);
    EXPECT_FALSE(snapshot.isNull());
    EXPECT_EQ(snapshot.userSessionId().size(), 32);
    EXPECT_EQ(snapshot.userId(), 12);
    EXPECT_EQ(snapshot.lastAccessedByClientUtcMillis(), 1700000000123);
    // The session id and the device's tokens and key are secrets: the text names the id's length only.
    EXPECT_EQ(snapshot.toString(),
              "UserSessionSnapshot[m_userSessionId.size()=32, m_userId=12, "
              "m_lastAccessedByClientUtcMillis=1700000000123]");
    EXPECT_EQ(UserSessionSnapshot().toString(), "UserSessionSnapshot[Null]");
    EXPECT_TRUE(UserSessionSnapshot().isNull());
}

TEST(UserSessionSnapshotTest, MissingOrUnreadablePropertiesFallBack)
{
    // Only the device token is present, under key 2; the other properties have to come from their
    // fallbacks.
    ArgMap withoutClientType;
    withoutClientType.insertString(2, QStringLiteral("device"));
    {
        LogCapture log;
        const auto read = UserSessionSnapshotProperties::fromByteArray(withoutClientType.toByteArray());
        EXPECT_EQ(read.clientType(), ClientType(ClientType::Unknown));
        EXPECT_EQ(read.clientDeviceToken(), "device");
        EXPECT_EQ(read.userPushNotificationOptions(), UserPushNotificationOptions());
        // The missing client type is read as -1 and then turned into Unknown by the check that
        // logs this line. The missing push options add no line of their own.
        EXPECT_EQ(log.singleCritical(), "Unexpected intValue: -1");
    }
    {
        LogCapture log;
        // Bytes that are no map at all give default properties without logging, unlike telemetry,
        // which logs a critical line for them.
        const auto read = UserSessionSnapshotProperties::fromByteArray(QByteArray::fromHex("fe00"));
        EXPECT_EQ(read, UserSessionSnapshotProperties());
        EXPECT_EQ(log.size(), 0);
    }
}

// Cuts four byte forms at every length short of the full one, then reads two of them whole. The
// originals differ from the fallback values, so a fallback cannot be mistaken for a successful
// read.
TEST(RuntimeDecodersTest, EveryPrefixOfValidBytesDecodesToAValue)
{
    // Stored rows and client messages may be cut anywhere; each decoder must give a value, never crash.
    const UserPushNotificationOptions awayOnly(false, statuses({PresenceStatus::Away}));
    const UserSessionSnapshotProperties properties(ClientType(ClientType::Android), QStringLiteral("device"),
                                                   QStringLiteral("device"), QByteArray(16, '\x11'), true, awayOnly);
    TelemetrySnapshot telemetry;
    // Any count but 0 would do, since 0 is what a failed read returns.
    telemetry.setTcpConnectionCount(42);
    const QByteArray options = awayOnly.toByteArray();
    const QByteArray diagnostics = UserSessionDiagnosticSettings(true, true, true).toByteArray();
    const QByteArray propertyBytes = properties.toByteArray();
    const QByteArray telemetryBytes = telemetry.toByteArray();

    // Takes in whatever the decoders log for the cut inputs; the lines are not checked here.
    LogCapture log;
    // Only inequality is asked for, as the result of a cut map is not pinned beyond that.
    for (qsizetype length = 0; length < propertyBytes.size(); ++length)
        EXPECT_NE(UserSessionSnapshotProperties::fromByteArray(propertyBytes.left(length)), properties) << length;
    // The options differ from the defaults in both the switch and the statuses, so equality with
    // the defaults shows that nothing from a cut list was kept. Length 0 is included.
    for (qsizetype length = 0; length < options.size(); ++length)
        EXPECT_EQ(UserPushNotificationOptions::fromByteArray(options.left(length)), UserPushNotificationOptions());
    // Two whole switches (4 bytes) are the older clients' valid form.
    for (qsizetype length = 0; length < diagnostics.size(); ++length)
        EXPECT_EQ(UserSessionDiagnosticSettings::fromByteArray(diagnostics.left(length)).isNull(), length != 4)
            << length;
    for (qsizetype length = 0; length < telemetryBytes.size(); ++length)
        EXPECT_EQ(TelemetrySnapshot::fromByteArray(telemetryBytes.left(length)).tcpConnectionCount(), 0) << length;

    // The uncut bytes decode to the originals, which shows that the results above came from the
    // cuts and not from bytes that were unreadable from the start.
    EXPECT_EQ(UserSessionSnapshotProperties::fromByteArray(propertyBytes), properties);
    EXPECT_EQ(UserSessionDiagnosticSettings::fromByteArray(diagnostics),
              UserSessionDiagnosticSettings(true, true, true));
}
