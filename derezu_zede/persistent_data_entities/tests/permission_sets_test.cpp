#include "arg_list.h"
#include "arg_map.h"
#include "global_permissions.h"
#include "log_capture.h"
#include "props_bytes.h"
#include "room_permissions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const PermissionState D(PermissionState::Denied);
const PermissionState G(PermissionState::Granted);
const PermissionState I(PermissionState::Inherited);

QByteArray globalMap(const std::function<void(ArgMap &)> &fill)
{
    ArgMap map;
    fill(map);
    return map.toByteArray();
}

} // namespace

TEST(PermissionSets, ByteFormIsOneInt8PairPerKey)
{
    const GlobalPermissions permissions(G, D, I, G, D, I, G);
    const QByteArray bytes = permissions.toByteArray();
    ASSERT_EQ(bytes.size(), 70);
    EXPECT_EQ(bytes.left(10), hexBytes("04 01 00 18 02 00 00 00 02 01"));

    ArgMap expected;
    const std::array<PermissionState, 7> fields = permissions.fields();
    for (int i = 0; i < 7; ++i)
        expected.insertInt8(qint16(i + 1), qint8(fields[i].toInt()));
    EXPECT_EQ(bytes, expected.toByteArray());

    const QByteArray room = RoomPermissions().toByteArray();
    ASSERT_EQ(room.size(), 250);
    EXPECT_EQ(recordKeys(room), keyRange(1, 25));
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(room.at(10 * i + 9), 2) << i;
}

TEST(PermissionSets, RoundTrips)
{
    LogCapture log;
    EXPECT_EQ(GlobalPermissions::fromByteArray(GlobalPermissions::allGranted().toByteArray()),
              GlobalPermissions::allGranted());
    const GlobalPermissions mixed(G, D, I, G, D, I, G);
    EXPECT_EQ(GlobalPermissions::fromByteArray(mixed.toByteArray()), mixed);

    std::array<PermissionState, 25> states;
    for (int i = 0; i < 25; ++i)
        states[i] = PermissionState::allValues().at(i % 3);
    const RoomPermissions room = RoomPermissions::fromFields(states);
    EXPECT_EQ(RoomPermissions::fromByteArray(room.toByteArray()), room);
    EXPECT_EQ(RoomPermissions::fromByteArray(RoomPermissions::allDenied().toByteArray()), RoomPermissions::allDenied());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(PermissionSets, LegacyGlobalFormGrantsTheRest)
{
    ArgList legacy;
    legacy.appendBool(true);
    legacy.appendBool(false);
    legacy.appendInt32(99); // further elements are ignored
    GlobalPermissions out;
    ASSERT_TRUE(GlobalPermissions::fromByteArray(legacy.toByteArray(), &out));
    EXPECT_EQ(out, GlobalPermissions(G, D, G, G, G, G, G));

    // Room sets have no older form: the list is no record.
    LogCapture log;
    RoomPermissions room = RoomPermissions::allGranted();
    EXPECT_FALSE(RoomPermissions::fromByteArray(legacy.toByteArray(), &room));
    EXPECT_EQ(room, RoomPermissions::allGranted());
    EXPECT_EQ(log.single(), "ArgMap::fromByteArray failed");
}

TEST(PermissionSets, AbsentKeysInheritAndUnreadableValuesDeny)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        GlobalPermissions expected;
        int criticalLines;
    };
    const Case cases[] = {
        {"empty bytes", QByteArray(), GlobalPermissions(), 0},
        {"only key 4, Denied", globalMap([](ArgMap &m) { m.insertInt8(4, 0); }), GlobalPermissions(I, I, I, D, I, I, I),
         0},
        {"number outside the states", globalMap([](ArgMap &m) { m.insertInt8(2, 7); }),
         GlobalPermissions(I, D, I, I, I, I, I), 1},
        {"value of another type", globalMap([](ArgMap &m) { m.insertBool(3, true); }),
         GlobalPermissions(I, I, D, I, I, I, I), 1},
        {"unknown keys ignored", globalMap([](ArgMap &m) {
             m.insertInt8(1, 1);
             m.insertInt8(40, 0);
         }),
         GlobalPermissions(G, I, I, I, I, I, I), 0},
        {"not a record", hexBytes("ff 00 01"), GlobalPermissions::allDenied(), 1},
    };
    for (const Case &c : cases) {
        LogCapture log;
        EXPECT_EQ(GlobalPermissions::fromByteArray(c.bytes), c.expected) << c.name;
        EXPECT_EQ(log.criticalCount(), c.criticalLines) << c.name;
    }

    LogCapture log;
    GlobalPermissions untouched = GlobalPermissions::allGranted();
    EXPECT_FALSE(GlobalPermissions::fromByteArray(hexBytes("ff 00 01"), &untouched));
    EXPECT_EQ(untouched, GlobalPermissions::allGranted());
    EXPECT_EQ(log.single(), "ArgMap::fromByteArray failed");

    ArgMap roomMap;
    roomMap.insertInt8(25, -3);
    roomMap.insertInt8(1, 1);
    const RoomPermissions room = RoomPermissions::fromByteArray(roomMap.toByteArray());
    EXPECT_EQ(room.uiCanSeeUserPresenceStatuses(), D);
    EXPECT_EQ(room.canSendTextMessagesInMainThread(), G);
    EXPECT_EQ(room.canSendNudge(), I);
}

TEST(PermissionSets, SelectorsPickTheThreadKind)
{
    std::array<PermissionState, 25> states;
    states.fill(I);
    for (int i = 0; i < 8; ++i)
        states[i] = (i % 2 == 0) ? G : D; // MainThread fields Granted, Discussion fields Denied
    const RoomPermissions room = RoomPermissions::fromFields(states);
    EXPECT_EQ(room.canSendTextMessages(false), G);
    EXPECT_EQ(room.canSendTextMessages(true), D);
    EXPECT_EQ(room.canEditOrDeleteOwnTextMessages(true), D);
    EXPECT_EQ(room.canAttachOrDeleteFilesInOwnTextMessages(false), G);
    EXPECT_EQ(&room.canSendFilesIntoRoom(true), &room.canSendFilesIntoRoomInDiscussion());
    EXPECT_EQ(&room.canSendFilesIntoRoom(false), &room.canSendFilesIntoRoomInMainThread());
}

TEST(PermissionSets, DebugTexts)
{
    EXPECT_EQ(GlobalPermissions::allDenied().toString(),
              "GlobalPermissions[m_canCreatePrivateRoom.name()=Denied, m_canCreatePublicRoom.name()=Denied, "
              "m_canSeeOtherUsersPropertiesPersonalDetails.name()=Denied, m_canChangePassword.name()=Denied, "
              "m_uiCanSeeTaskBoard.name()=Denied, m_uiCanSeeMeetingBoard.name()=Denied, "
              "m_canRenewWebApiAccessToken.name()=Denied]");
    const QString room = RoomPermissions::allDenied().toString();
    EXPECT_TRUE(room.startsWith("RoomPermissions[m_canSendTextMessagesInMainThread=0, "
                                "m_canSendTextMessagesInDiscussion=0, "));
    EXPECT_TRUE(room.endsWith(", m_uiCanSeeUserPresenceStatuses=0]"));
    EXPECT_EQ(room.count("=0"), 25);
    EXPECT_EQ(room.count('='), 25);
}
