/*
 * Checks a value class that stores one server setting as a type plus serialized bytes, with a null
 * state for no setting. Typed records go in through the from... functions and come back through
 * the matching to... functions, while fromTypeAndData takes raw bytes, reads them as the record of
 * that type and stores the record's own serialized form. Unreadable input is reported as a
 * critical log message, which the tests count through LogCapture. Permission records follow their
 * own rule: values that are not set resolve to granted, but damaged bytes resolve to denied.
 */
#include "server_property.h"

#include "arg_list.h"
#include "arg_map.h"
#include "log_capture.h"

#include <gtest/gtest.h>

namespace {

// Short forms of the two states, used both as builder arguments and as expected results.
const PermissionState kDenied(PermissionState::Denied);
const PermissionState kGranted(PermissionState::Granted);

} // namespace

TEST(ServerPropertyType, FromIntAndNames)
{
    // Zero and 13 are accepted without a critical message. The numbers in the loop below, two gaps
    // inside the range and one value beyond each end, fall back to Undefined.
    LogCapture log;
    EXPECT_EQ(ServerPropertyType::fromInt(0), ServerPropertyType(ServerPropertyType::Undefined));
    EXPECT_EQ(ServerPropertyType::fromInt(13), ServerPropertyType(ServerPropertyType::WebClientOptions));
    EXPECT_EQ(ServerPropertyType(ServerPropertyType::SelfSignedSslCertificateOptions).name(),
              "SelfSignedSslCertificateOptions");
    EXPECT_EQ(log.criticalCount(), 0);
    for (int number : {5, 6, 14, -1}) {
        // The capture outlives one round of the loop, so it is emptied to let the line count below
        // apply to the current number alone.
        log.clear();
        EXPECT_EQ(ServerPropertyType::fromInt(number), ServerPropertyType(ServerPropertyType::Undefined));
        // ASSERT rather than EXPECT, because first() on the next line must not run on an empty
        // list.
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_EQ(log.lines().first().text, QStringLiteral("Unexpected value: %1").arg(number));
    }
}

TEST(ServerProperty, NullPropertyAndUndefinedType)
{
    LogCapture log;
    // With the Undefined type the bytes are dropped: "abc" goes in, yet the result is null, holds
    // no data and equals a default-constructed property. This is not treated as damage, so nothing
    // critical is logged.
    const ServerProperty property = ServerProperty::fromTypeAndData(ServerPropertyType::Undefined, "abc");
    EXPECT_TRUE(property.isNull());
    EXPECT_EQ(property.type(), ServerPropertyType(ServerPropertyType::Undefined));
    EXPECT_TRUE(property.data().isEmpty());
    EXPECT_TRUE(property == ServerProperty());
    EXPECT_EQ(property.toString(), "ServerProperty[Null]");
    EXPECT_EQ(log.criticalCount(), 0);
}

TEST(ServerProperty, ServerIdIsKeptUnchanged)
{
    // The id is 16 raw bytes, not text. It starts with a zero byte, so treating it as a
    // zero-terminated string anywhere on the way would cut it to nothing.
    const QByteArray id = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const ServerProperty property = ServerProperty::fromTypeAndData(ServerPropertyType::ServerId, id);
    EXPECT_FALSE(property.isNull());
    EXPECT_EQ(property.toServerId(), id);
    // Both ways of building the property must agree, since equality also covers the type and the
    // stored bytes.
    EXPECT_EQ(property, ServerProperty::fromServerId(id));
    EXPECT_EQ(property.toString(), "ServerProperty[m_type=ServerId, toServerId()=00112233445566778899aabbccddeeff]");
    // Asking a property of another type for its server id gives an empty array instead of that
    // property's raw bytes.
    EXPECT_TRUE(ServerProperty::fromSmtpServerOptions(SmtpServerOptions::defaultOptions()).toServerId().isEmpty());
}

TEST(ServerProperty, RebuildingNormalizesStoredBytes)
{
    {
        LogCapture log;
        // Empty bytes are a legal stored value here: the property itself is non-null and keeps its
        // type, and only the record read from it is null. Callers therefore have to check the
        // record as well as the property.
        const ServerProperty property = ServerProperty::fromTypeAndData(ServerPropertyType::DirectoryServerOptions, {});
        EXPECT_FALSE(property.isNull());
        EXPECT_EQ(property.type(), ServerPropertyType(ServerPropertyType::DirectoryServerOptions));
        EXPECT_TRUE(property.data().isEmpty());
        EXPECT_TRUE(property.toDirectoryServerOptions().isNull());
        EXPECT_EQ(log.criticalCount(), 0);
    }
    {
        LogCapture log;
        // Two bytes that cannot be read as mail options. The property stays non-null, but the
        // input is replaced by the serialized form of a default-constructed record and a single
        // critical message is logged.
        const ServerProperty property =
            ServerProperty::fromTypeAndData(ServerPropertyType::SmtpServerOptions, QByteArray("\xff\x01", 2));
        EXPECT_EQ(log.criticalCount(), 1);
        EXPECT_FALSE(property.isNull());
        EXPECT_EQ(property.data(), SmtpServerOptions().toByteArray());
        // Pins the exact stored form, 32 bytes in seven groups, so a change in how the record is
        // written shows up here even if writing and reading still agree with each other.
        EXPECT_EQ(property.data().toHex(), QByteArray("1a00000000050000" "1a00000000" "1a00000000" "1a00000000"
                                                      "1a00000000" "0100" "0100"));
    }
    {
        // The one-flag push options of an earlier version come back in today's six-element form.
        ArgList legacy;
        // The old form holds a single element. Rebuilding reads it and writes the record again, so
        // the stored list grows from one element to six without the caller converting anything.
        legacy.appendBool(false);
        const ServerProperty property =
            ServerProperty::fromTypeAndData(ServerPropertyType::ServerPushNotificationOptions, legacy.toByteArray());
        ArgList args;
        // The size check below means something only if the rebuilt bytes parse as a list, so the
        // test stops here otherwise.
        ASSERT_TRUE(ArgList::fromByteArray(property.data(), &args));
        EXPECT_EQ(args.size(), 6);
        EXPECT_FALSE(property.toServerPushNotificationOptions().isNull());
    }
}

TEST(ServerProperty, EveryRecordTypeRoundTripsThroughTypeAndData)
{
    WebApiAccessTokens tokens;
    // User 3 owns this token of twenty equal bytes; the lookup further down uses the same bytes to
    // find user 3 again.
    tokens.insert(WebApiAccessToken(3, -1, QByteArray(20, '\x07')));
    // Starts from all denied and grants three permissions, so the record carries both states and a
    // round trip that flattened them to one value would fail.
    const GlobalPermissions global = GlobalPermissions::Builder(GlobalPermissions::allDenied())
                                         .canCreatePublicRoom(kGranted)
                                         .canChangePassword(kGranted)
                                         .uiCanSeeMeetingBoard(kGranted)
                                         .build();
    // The order matters: the checks after the loop pick records by index, for example 4 for push
    // notification options and 9 for web client options. Append new records at the end, or adjust
    // those indexes.
    const ServerProperty properties[] = {
        ServerProperty::fromBasicGlobalPermissions(global),
        ServerProperty::fromWebApiAccessTokens(tokens),
        ServerProperty::fromBasicPublicRoomPermissions(RoomPermissions::allDenied()),
        ServerProperty::fromBasicPrivateRoomPermissions(RoomPermissions::allGranted()),
        ServerProperty::fromServerPushNotificationOptions(ServerPushNotificationOptions::defaultOptions()),
        ServerProperty::fromDirectoryServerOptions(DirectoryServerOptions::defaultOptions()),
        ServerProperty::fromSmtpServerOptions(SmtpServerOptions::defaultOptions()),
        ServerProperty::fromUserSelfRegistrationOptions(UserSelfRegistrationOptions(true, true)),
        ServerProperty::fromSelfSignedSslCertificateOptions(SelfSignedSslCertificateOptions("cert", "key")),
        ServerProperty::fromWebClientOptions(WebClientOptions(false, true)),
    };
    // Created after the array, so the count of zero below is about rebuilding the properties, not
    // about constructing the records.
    LogCapture log;
    for (const ServerProperty &property : properties) {
        EXPECT_FALSE(property.isNull());
        // Since equality compares the stored bytes, this also shows that the from... functions
        // already store the normalized form: rebuilding changes nothing.
        EXPECT_EQ(ServerProperty::fromTypeAndData(property.type(), property.data()), property)
            << property.toString().toStdString();
    }
    EXPECT_EQ(log.criticalCount(), 0) << log.text().toStdString();

    // Equal bytes do not prove that the typed readers work, so selected records are also converted
    // back and checked by value.
    EXPECT_EQ(properties[0].toBasicGlobalPermissions(), global);
    EXPECT_EQ(properties[1].toWebApiAccessTokens().userIdByAccessToken(QByteArray(20, '\x07')), 3);
    EXPECT_EQ(properties[2].toBasicPublicRoomPermissions(), RoomPermissions::allDenied());
    EXPECT_EQ(properties[4].toServerPushNotificationOptions(), ServerPushNotificationOptions::defaultOptions());
    EXPECT_EQ(properties[5].toDirectoryServerOptions().fieldMapping(), DirectoryFieldMapping::defaultMapping());
    EXPECT_EQ(properties[6].toSmtpServerOptions().smtpServerPort(), 587);
    EXPECT_TRUE(properties[7].toUserSelfRegistrationOptions().isEmailVerificationRequired());
    EXPECT_EQ(properties[8].toSelfSignedSslCertificateOptions().privateKeyInPem(), "key");
    EXPECT_TRUE(properties[9].toWebClientOptions().isWebClientEnabled());

    // A conversion for another type gives the empty or null record.
    EXPECT_TRUE(properties[0].toWebApiAccessTokens().userIdToTokenMap().isEmpty());
    EXPECT_TRUE(properties[0].toServerPushNotificationOptions().isNull());
    EXPECT_TRUE(properties[0].toDirectoryServerOptions().isNull());
    EXPECT_TRUE(properties[0].toSmtpServerOptions().isNull());
    EXPECT_TRUE(properties[0].toUserSelfRegistrationOptions().isNull());
    EXPECT_TRUE(properties[0].toSelfSignedSslCertificateOptions().isNull());
    EXPECT_TRUE(properties[0].toWebClientOptions().isNull());
    // Permissions have no null record to fall back on, so a property of another type gives all
    // granted.
    EXPECT_EQ(properties[0].toBasicPrivateRoomPermissions(), RoomPermissions::allGranted());
    // Index 2 holds public room permissions with everything denied. Asked for the private ones it
    // still answers all granted, so the two room types are not mixed up although they share one
    // record class.
    EXPECT_EQ(properties[2].toBasicPrivateRoomPermissions(), RoomPermissions::allGranted());
}

TEST(ServerProperty, BasicPermissionsResolveOverAllGranted)
{
    // Neither a null property nor one of another type holds permissions, so the all-granted base
    // shows through unchanged.
    EXPECT_EQ(ServerProperty().toBasicGlobalPermissions(), GlobalPermissions::allGranted());
    EXPECT_EQ(ServerProperty().toBasicPublicRoomPermissions(), RoomPermissions::allGranted());
    EXPECT_EQ(ServerProperty::fromDirectoryServerOptions(DirectoryServerOptions()).toBasicGlobalPermissions(),
              GlobalPermissions::allGranted());

    // Built without a base, so only four permissions are given a state, two denied and two
    // granted. The others must be filled in when the property is read.
    const GlobalPermissions stored = GlobalPermissions::Builder()
                                         .canCreatePrivateRoom(kDenied)
                                         .canSeeOtherUsersPropertiesPersonalDetails(kGranted)
                                         .uiCanSeeTaskBoard(kDenied)
                                         .canRenewWebApiAccessToken(kGranted)
                                         .build();
    // Only the two denials are listed, because the two explicit grants coincide with the
    // all-granted base and leave no trace in the result.
    const GlobalPermissions expected = GlobalPermissions::Builder(GlobalPermissions::allGranted())
                                           .canCreatePrivateRoom(kDenied)
                                           .uiCanSeeTaskBoard(kDenied)
                                           .build();
    EXPECT_EQ(ServerProperty::fromBasicGlobalPermissions(stored).toBasicGlobalPermissions(), expected);

    // The same overlay for rooms: two stored denials survive and the remaining permissions come
    // out granted.
    const ServerProperty room =
        ServerProperty::fromBasicPrivateRoomPermissions(RoomPermissions::Builder()
                                                            .canSendTextMessagesInMainThread(kDenied)
                                                            .uiCanSeeUserPresenceStatuses(kDenied)
                                                            .build());
    EXPECT_EQ(room.toBasicPrivateRoomPermissions(),
              RoomPermissions::Builder(RoomPermissions::allGranted())
                  .canSendTextMessagesInMainThread(kDenied)
                  .uiCanSeeUserPresenceStatuses(kDenied)
                  .build());
    // Absent data keeps its default: everything granted.
    EXPECT_EQ(ServerProperty::fromTypeAndData(ServerPropertyType::BasicPublicRoomPermissions, {})
                  .toBasicPublicRoomPermissions(),
              RoomPermissions::allGranted());
}

TEST(ServerProperty, DamagedPermissionDataNeverGrants)
{
    // A value outside the enumeration, and bytes that are no ArgMap at all.
    ArgMap outOfRange;
    // Seven is a readable number but no permission state, so this map parses and only its value is
    // bad. The second case fails one step earlier, at parsing.
    outOfRange.insertInt8(2, 7);
    const QByteArray cases[] = {outOfRange.toByteArray(), QByteArray("\xff\xfe", 2)};
    for (const QByteArray &bytes : cases) {
        LogCapture log;
        const ServerProperty property =
            ServerProperty::fromTypeAndData(ServerPropertyType::BasicGlobalPermissions, bytes);
        // At least one message, since the exact number is not part of the rule.
        EXPECT_GE(log.criticalCount(), 1);
        // The opposite of the result for empty data: bytes that are present but unreadable must
        // not fall through to the all-granted base.
        EXPECT_EQ(property.toBasicGlobalPermissions().canCreatePublicRoom(), kDenied);
    }
}

TEST(ServerProperty, EqualityComparesNullFlagTypeAndBytes)
{
    const ServerProperty a = ServerProperty::fromServerId(QByteArray::fromHex("0102"));
    EXPECT_TRUE(a == ServerProperty::fromServerId(QByteArray::fromHex("0102")));
    // Same length, last byte different.
    EXPECT_FALSE(a == ServerProperty::fromServerId(QByteArray::fromHex("0103")));
    // One extra zero byte is enough to differ, so the length counts and trailing zeros are not
    // ignored.
    EXPECT_FALSE(a == ServerProperty::fromServerId(QByteArray::fromHex("010200")));
    // Empty data alone does not make a property equal to the null one.
    const ServerProperty emptyDirectory = ServerProperty::fromDirectoryServerOptions(DirectoryServerOptions());
    EXPECT_TRUE(emptyDirectory.data().isEmpty());
    EXPECT_FALSE(emptyDirectory == ServerProperty());
}

TEST(ServerProperty, DebugTexts)
{
    // The text nests: the type name, then the name of the matching reader, then the record's own
    // debug text.
    EXPECT_EQ(ServerProperty::fromWebClientOptions(WebClientOptions::defaultOptions()).toString(),
              "ServerProperty[m_type=WebClientOptions, "
              "toWebClientOptions()=WebClientOptions[m_isWebApiEnabled=true, m_isWebClientEnabled=true]]");
    // For tokens only the size of the map is printed.
    EXPECT_EQ(ServerProperty::fromWebApiAccessTokens(WebApiAccessTokens()).toString(),
              "ServerProperty[m_type=WebApiAccessTokens, "
              "toWebApiAccessTokens()=WebApiAccessTokens[m_userIdToTokenMap.size()=0]]");
    const QString smtp =
        ServerProperty::fromSmtpServerOptions(SmtpServerOptions("h", 25, "u", "hunter2", "s", "n", false, true))
            .toString();
    EXPECT_TRUE(smtp.startsWith("ServerProperty[m_type=SmtpServerOptions, toSmtpServerOptions()=SmtpServerOptions["))
        << smtp.toStdString();
    // The fourth constructor argument must stay out of the debug text. Keep this check when fields
    // are added to the output.
    EXPECT_FALSE(smtp.contains("hunter2"));
    // Only the beginning is compared, so permissions added later in the list do not break the
    // test.
    EXPECT_TRUE(ServerProperty::fromBasicGlobalPermissions(GlobalPermissions::allDenied())
                    .toString()
                    .startsWith("ServerProperty[m_type=BasicGlobalPermissions, toBasicGlobalPermissions()="
                                "GlobalPermissions[m_canCreatePrivateRoom.name()=Denied"));
}
