/*
 * Checks the byte form, constructors, builders, selectors and debug texts of the global and room
 * permission sets against each other. Two tables tie each field's key to its label and builder
 * setter, and one shared check walks them, denying a field at a time and looking for it in the
 * other forms. Reading follows a strict rule: a missing key means Inherited, an unreadable value
 * means Denied, and bytes that are no record either deny everything or leave the caller's object
 * alone, depending on the overload. Global sets also accept an older list form.
 */
#include "arg_list.h"
#include "arg_map.h"
#include "global_permissions.h"
#include "log_capture.h"
#include "permission_state_names.h"
#include "props_bytes.h"
#include "room_permissions.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <tuple>

namespace {

// Encodes exactly the entries that fill inserts. A set's own byte form writes all its keys with
// proper states, so records with missing, unknown or mistyped entries have to be built this way.
QByteArray globalMap(const std::function<void(ArgMap &)> &fill)
{
    ArgMap map;
    fill(map);
    return map.toByteArray();
}

// One field of a set as the byte form and the debug text name it, and the builder's setter for it.
template <typename Set>
struct FieldCase {
    // Keys count from 1 in the order of the constructor's parameters, so key - 1 is the field's
    // position there.
    qint16 key;
    const char *label;
    // The setter returns the builder, so build() can be called on the result of the member pointer
    // call.
    typename Set::Builder &(Set::Builder::*set)(const PermissionState &);
};

using GB = GlobalPermissions::Builder;
using RB = RoomPermissions::Builder;

// A new permission needs a row here with the next key, its exact debug label and its setter; the
// count is checked when compiling.
const FieldCase<GlobalPermissions> kGlobalFields[] = {
    {1, "m_canCreatePrivateRoom", &GB::canCreatePrivateRoom},
    {2, "m_canCreatePublicRoom", &GB::canCreatePublicRoom},
    {3, "m_canSeeOtherUsersPropertiesPersonalDetails", &GB::canSeeOtherUsersPropertiesPersonalDetails},
    {4, "m_canChangePassword", &GB::canChangePassword},
    {5, "m_uiCanSeeTaskBoard", &GB::uiCanSeeTaskBoard},
    {6, "m_uiCanSeeMeetingBoard", &GB::uiCanSeeMeetingBoard},
    {7, "m_canRenewWebApiAccessToken", &GB::canRenewWebApiAccessToken},
};

// The main thread and discussion variants of a permission stand next to each other and differ just
// in the ending. Mixing up such a pair is the kind of mistake the walk over this table would show.
const FieldCase<RoomPermissions> kRoomFields[] = {
    {1, "m_canSendTextMessagesInMainThread", &RB::canSendTextMessagesInMainThread},
    {2, "m_canSendTextMessagesInDiscussion", &RB::canSendTextMessagesInDiscussion},
    {3, "m_canEditOrDeleteOwnTextMessagesInMainThread", &RB::canEditOrDeleteOwnTextMessagesInMainThread},
    {4, "m_canEditOrDeleteOwnTextMessagesInDiscussion", &RB::canEditOrDeleteOwnTextMessagesInDiscussion},
    {5, "m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread",
     &RB::canAttachOrDeleteFilesInOwnTextMessagesInMainThread},
    {6, "m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion",
     &RB::canAttachOrDeleteFilesInOwnTextMessagesInDiscussion},
    {7, "m_canSendFilesIntoRoomInMainThread", &RB::canSendFilesIntoRoomInMainThread},
    {8, "m_canSendFilesIntoRoomInDiscussion", &RB::canSendFilesIntoRoomInDiscussion},
    {9, "m_canReactToTextMessagesWithEmojiInMainThread", &RB::canReactToTextMessagesWithEmojiInMainThread},
    {10, "m_canReactToTextMessagesWithEmojiInDiscussion", &RB::canReactToTextMessagesWithEmojiInDiscussion},
    {11, "m_canChangePropertiesOfUnrelatedIssues", &RB::canChangePropertiesOfUnrelatedIssues},
    {12, "m_canRecordMeetings", &RB::canRecordMeetings},
    {13, "m_canUseIntercom", &RB::canUseIntercom},
    {14, "m_canIntercomListen", &RB::canIntercomListen},
    {15, "m_canIntercomTalk", &RB::canIntercomTalk},
    {16, "m_canIntercomWatchVideo", &RB::canIntercomWatchVideo},
    {17, "m_canIntercomStreamVideo", &RB::canIntercomStreamVideo},
    {18, "m_canShareScreen", &RB::canShareScreen},
    {19, "m_canSendNudge", &RB::canSendNudge},
    {20, "m_uiCanSeeWhoReadTextMessageInMainThread", &RB::uiCanSeeWhoReadTextMessageInMainThread},
    {21, "m_uiCanSeeWhoReadTextMessageInDiscussion", &RB::uiCanSeeWhoReadTextMessageInDiscussion},
    {22, "m_uiCanSeeRoomSidebar", &RB::uiCanSeeRoomSidebar},
    {23, "m_canCreateIssues", &RB::canCreateIssues},
    {24, "m_canCreateMeetings", &RB::canCreateMeetings},
    {25, "m_uiCanSeeUserPresenceStatuses", &RB::uiCanSeeUserPresenceStatuses},
};

// Spreads the array over the constructor's parameters, with index 0 as the first one, so fields
// can be set by number instead of by name.
template <typename Set>
Set positional(const std::array<PermissionState, Set::FieldCount> &inFieldOrder)
{
    return std::apply([](const auto &...states) { return Set(states...); }, inFieldOrder);
}

// Denies one field of an all-Granted set and checks that its key, its place in the positional constructor and
// its debug label all agree with the table.
template <typename Set, size_t N>
void checkEveryField(const FieldCase<Set> (&fields)[N], const QString &deniedSuffix)
{
    // Stops the build when a field is added to the set without a row in its table. This compares
    // counts alone; whether the rows are right is checked in the loop.
    static_assert(N == Set::FieldCount);
    for (const FieldCase<Set> &field : fields) {
        SCOPED_TRACE(field.label);
        // Starting from Granted makes the one denied field the only one that differs.
        typename Set::Builder builder(Set::allGranted());
        const Set denied = (builder.*field.set)(D).build();

        const QByteArray bytes = denied.toByteArray();
        // The keys must be 1 to N in order before values can be picked by offset below.
        ASSERT_EQ(recordKeys(bytes), keyRange(1, qint16(N)));
        // Each entry takes ten bytes and ends with its value, so the value of key 3 is at 10 * 2 +
        // 9 = 29. It is 0 for the denied field and 1 for the others.
        for (qint16 key = 1; key <= qint16(N); ++key)
            EXPECT_EQ(bytes.at(10 * (key - 1) + 9), key == field.key ? 0 : 1) << key;

        // The reading direction: a record with just this key must set the same field as the setter
        // and leave the others Inherited. Writing and reading could otherwise share a wrong key
        // unnoticed.
        ArgMap onlyThisKey;
        onlyThisKey.insertInt8(field.key, 0);
        typename Set::Builder fromInherited;
        EXPECT_EQ(Set::fromByteArray(onlyThisKey.toByteArray()), (fromInherited.*field.set)(D).build());

        std::array<PermissionState, Set::FieldCount> states;
        states.fill(G);
        // Key 7, for example, is index 6 of the constructor order.
        states[size_t(field.key - 1)] = D;
        EXPECT_EQ(positional<Set>(states), denied);

        // The label must be followed by the denied text, and that text must occur once, so no
        // other field may print as denied.
        EXPECT_TRUE(denied.toString().contains(QLatin1String(field.label) + deniedSuffix));
        EXPECT_EQ(denied.toString().count(deniedSuffix), 1);
    }
}

} // namespace

TEST(PermissionSets, ByteFormIsOneInt8PairPerKey)
{
    const GlobalPermissions permissions = GlobalPermissions::Builder()
                                              .canCreatePrivateRoom(G)
                                              .canCreatePublicRoom(D)
                                              .canChangePassword(G)
                                              .uiCanSeeTaskBoard(D)
                                              .canRenewWebApiAccessToken(G)
                                              .build();
    const QByteArray bytes = permissions.toByteArray();
    // Seven entries of ten bytes each.
    ASSERT_EQ(bytes.size(), 70);
    EXPECT_EQ(bytes.left(10), hexBytes("04 01 00 18 02 00 00 00 02 01"));

    ArgMap expected;
    // Listed by key, with 1 for Granted, 0 for Denied and 2 for Inherited. Keys 3 and 6 were not
    // set on the builder, yet they are written as 2 and not left out.
    const qint8 numbers[] = {1, 0, 2, 1, 0, 2, 1};
    for (int i = 0; i < 7; ++i)
        expected.insertInt8(qint16(i + 1), numbers[i]);
    EXPECT_EQ(bytes, expected.toByteArray());

    const QByteArray room = RoomPermissions().toByteArray();
    ASSERT_EQ(room.size(), 250);
    EXPECT_EQ(recordKeys(room), keyRange(1, 25));
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(room.at(10 * i + 9), 2) << i;
}

TEST(PermissionSets, EveryFieldHasItsKeyPlaceAndLabel)
{
    // The two sets print their states differently: global ones by name, room ones by number.
    checkEveryField(kGlobalFields, QStringLiteral(".name()=Denied"));
    checkEveryField(kRoomFields, QStringLiteral("=0"));
}

TEST(PermissionSets, RoundTrips)
{
    LogCapture log;
    EXPECT_EQ(GlobalPermissions::fromByteArray(GlobalPermissions::allGranted().toByteArray()),
              GlobalPermissions::allGranted());
    const GlobalPermissions mixed(G, D, I, G, D, I, G);
    EXPECT_EQ(GlobalPermissions::fromByteArray(mixed.toByteArray()), mixed);

    std::array<PermissionState, 25> states;
    // Cycling through the three states gives neighbouring fields different values, so two swapped
    // neighbours would not survive the comparison. A set with one state throughout could not show
    // that.
    for (int i = 0; i < 25; ++i)
        states[i] = PermissionState::allValues().at(i % 3);
    const RoomPermissions room = positional<RoomPermissions>(states);
    EXPECT_EQ(RoomPermissions::fromByteArray(room.toByteArray()), room);
    EXPECT_EQ(RoomPermissions::fromByteArray(RoomPermissions::allDenied().toByteArray()), RoomPermissions::allDenied());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(PermissionSets, LegacyGlobalFormGrantsTheRest)
{
    // In the older form the second element, false, denies creating public rooms. Fields that the
    // list does not carry become Granted, unlike keys missing from a record, which become
    // Inherited.
    ArgList legacy;
    legacy.appendBool(true);
    legacy.appendBool(false);
    legacy.appendInt32(99); // further elements are ignored
    GlobalPermissions out;
    ASSERT_TRUE(GlobalPermissions::fromByteArray(legacy.toByteArray(), &out));
    EXPECT_EQ(out, GlobalPermissions::Builder(GlobalPermissions::allGranted()).canCreatePublicRoom(D).build());

    // Room sets have no older form: the list is no record.
    LogCapture log;
    // Starts as fully granted so that a failed read can be seen to leave the object as it was.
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
    // Missing keys are normal and log nothing, even when the bytes are empty. A value that is
    // present but cannot be understood denies its own field and logs one critical line, and bytes
    // that are no record deny the whole set.
    const Case cases[] = {
        {"empty bytes", QByteArray(), GlobalPermissions(), 0},
        {"only key 4, Denied", globalMap([](ArgMap &m) { m.insertInt8(4, 0); }),
         GlobalPermissions::Builder().canChangePassword(D).build(), 0},
        {"number outside the states", globalMap([](ArgMap &m) { m.insertInt8(2, 7); }),
         GlobalPermissions::Builder().canCreatePublicRoom(D).build(), 1},
        {"value of another type", globalMap([](ArgMap &m) { m.insertBool(3, true); }),
         GlobalPermissions::Builder().canSeeOtherUsersPropertiesPersonalDetails(D).build(), 1},
        {"unknown keys ignored", globalMap([](ArgMap &m) {
             m.insertInt8(1, 1);
             // Key 40 belongs to no global field. It is skipped without a log line, so a record
             // with additional keys stays readable.
             m.insertInt8(40, 0);
         }),
         GlobalPermissions::Builder().canCreatePrivateRoom(G).build(), 0},
        {"not a record", hexBytes("ff 00 01"), GlobalPermissions::allDenied(), 1},
    };
    for (const Case &c : cases) {
        // A new capture per case makes the count belong to that case alone.
        LogCapture log;
        EXPECT_EQ(GlobalPermissions::fromByteArray(c.bytes), c.expected) << c.name;
        EXPECT_EQ(log.criticalCount(), c.criticalLines) << c.name;
    }

    LogCapture log;
    // With an output argument, failure is reported by the return value and the target is not
    // changed, while the overload used above returns a fully denied set.
    GlobalPermissions untouched = GlobalPermissions::allGranted();
    EXPECT_FALSE(GlobalPermissions::fromByteArray(hexBytes("ff 00 01"), &untouched));
    EXPECT_EQ(untouched, GlobalPermissions::allGranted());
    EXPECT_EQ(log.single(), "ArgMap::fromByteArray failed");

    ArgMap roomMap;
    // -3 is outside the states and so denies the last field, key 1 is read as Granted, and
    // canSendNudge, whose key is missing, stays Inherited.
    roomMap.insertInt8(25, -3);
    roomMap.insertInt8(1, 1);
    const RoomPermissions room = RoomPermissions::fromByteArray(roomMap.toByteArray());
    EXPECT_EQ(room.uiCanSeeUserPresenceStatuses(), D);
    EXPECT_EQ(room.canSendTextMessagesInMainThread(), G);
    EXPECT_EQ(room.canSendNudge(), I);
}

TEST(PermissionSets, SelectorsPickTheThreadKind)
{
    // Main thread fields are Granted and their discussion partners Denied, so a selector that
    // picks the wrong one of a pair gives the wrong state.
    const RoomPermissions room = RoomPermissions::Builder()
                                     .canSendTextMessagesInMainThread(G)
                                     .canSendTextMessagesInDiscussion(D)
                                     .canEditOrDeleteOwnTextMessagesInMainThread(G)
                                     .canEditOrDeleteOwnTextMessagesInDiscussion(D)
                                     .canAttachOrDeleteFilesInOwnTextMessagesInMainThread(G)
                                     .canAttachOrDeleteFilesInOwnTextMessagesInDiscussion(D)
                                     .canSendFilesIntoRoomInMainThread(G)
                                     .canSendFilesIntoRoomInDiscussion(D)
                                     .build();
    // The argument tells whether the message is in a discussion: false selects the main thread
    // field, true the discussion field.
    EXPECT_EQ(room.canSendTextMessages(false), G);
    EXPECT_EQ(room.canSendTextMessages(true), D);
    EXPECT_EQ(room.canEditOrDeleteOwnTextMessages(true), D);
    EXPECT_EQ(room.canAttachOrDeleteFilesInOwnTextMessages(false), G);
    // Comparing addresses shows that the selector returns a reference to the stored field and not
    // to a copy, so the reference is valid as long as room is.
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
    // 25 times =0 and 25 equals signs in total mean that each field is printed once and none has
    // another value.
    EXPECT_EQ(room.count("=0"), 25);
    EXPECT_EQ(room.count('='), 25);
}
