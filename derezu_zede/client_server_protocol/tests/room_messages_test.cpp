// The room messages: rooms by id, creating, cloning, renaming and deleting rooms, clearing a room's chat history,
// the self-service flags of public rooms and a room's specific permission set.
#include "clear_chat_history_request.h"
#include "clone_public_room_request.h"
#include "clone_public_room_response.h"
#include "create_private_room_request.h"
#include "create_private_room_response.h"
#include "create_public_room_request.h"
#include "create_public_room_response.h"
#include "delete_room_request.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "network_message_util.h"
#include "rename_public_room_request.h"
#include "room_serializer.h"
#include "rooms_by_room_ids_request.h"
#include "rooms_by_room_ids_response.h"
#include "set_auto_add_new_users_to_room_request.h"
#include "set_can_users_self_add_to_room_request.h"
#include "set_can_users_self_remove_from_room_request.h"
#include "set_specific_room_permissions_request.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <limits>
#include <memory>

using namespace client_server_protocol;
using namespace message_test_support;
using client_server_protocol_impl::NetworkMessageUtil;
using client_server_protocol_impl::RoomSerializer;

namespace {

// The text is fixed and is not built from the request at hand, so it also accompanies requests for
// other rooms or for none.
const ResponseError kRoomNotFound(QStringLiteral("Room not found by roomId=9"));

// Mixes denied and granted decisions and leaves the other permissions unset, so a decoder that
// dropped, swapped or levelled the states would give an unequal result.
RoomPermissions someRoomPermissions()
{
    return RoomPermissions::Builder()
        .canShareScreen(PermissionState::Denied)
        .canSendNudge(PermissionState::Granted)
        .uiCanSeeUserPresenceStatuses(PermissionState::Denied)
        .build();
}

// Sets properties away from their defaults, so that losing them in transit is noticed. The two
// last numbers differ by 999, which exposes a reader that swaps them or uses one for both. Rooms
// made here have equal properties whatever their id, type and name, and a later test relies on
// that.
Room makeRoom(qint64 roomId, RoomType type, const QString &name)
{
    RoomProperties properties;
    properties.setSpecificRoomPermissions(someRoomPermissions());
    properties.setAutoAddNewUsersToThisRoom(true);
    return Room(roomId, type, name, properties, 1700000000000, 1700000000999);
}

// Only the moderator flag varies between calls. The pinned flag and the personal permissions are
// always set, so each relation carries a nested record to encode.
UserToRoomRelation roomRelation(qint64 userId, qint64 roomId, bool isModerator)
{
    UserToRoomRelationProperties properties;
    properties.setIsModerator(isModerator);
    properties.setIsPinned(true);
    properties.setPersonalRoomPermissions(someRoomPermissions());
    return UserToRoomRelation(userId, roomId, properties);
}


// Covers each message in its success form and, where it has one, its error form, with ids at both
// ends of the range. Empty names and names outside ASCII are included because no message here
// checks the name it carries.
TEST(RoomMessagesTest, RoundTrip)
{
    // Listed from kMaxId down to kMinId, so the set cannot depend on sorted input. The private
    // room has an empty name.
    const RoomSet rooms({makeRoom(kMaxId, RoomType::Public, QStringLiteral("Général 中文")),
                         makeRoom(3, RoomType::Private, QString()), makeRoom(kMinId, RoomType::Public, QStringLiteral("x"))});
    // User 7 appears with two rooms. A set keyed by the user alone would drop one of the two
    // relations.
    const UserToRoomRelationSet relations(
        {roomRelation(7, 3, false), roomRelation(kMinId, kMaxId, true), roomRelation(7, kMinId, true)});
    // The clear-history requests carry either an age with a null range or -1 with a real range.
    // TimeRange(0, 0) must stay distinct from a null range although both are written as two zeros;
    // the -1 in front is what tells them apart.
    expectRoundTrips(
        RoomsByRoomIdsRequest(kMaxRequestId, {}), RoomsByRoomIdsRequest(0, {kMaxId, 3, kMinId}),
        RoomsByRoomIdsResponse(1, RoomSet(), UserToRoomRelationSet()),
        RoomsByRoomIdsResponse(kMaxRequestId, rooms, relations), CreatePublicRoomRequest(kMaxRequestId, QString()),
        CreatePublicRoomRequest(2, QStringLiteral("Général 中文")), CreatePublicRoomResponse(3, 42),
        CreatePublicRoomResponse(kMaxRequestId, kRoomNotFound), CreatePublicRoomResponse(4, kMinId),
        DeleteRoomRequest(kMaxRequestId, kMinId), DeleteRoomRequest(5, kMaxId), DeleteRoomResponse(6, ResponseError()),
        DeleteRoomResponse(kMaxRequestId, kRoomNotFound), RenamePublicRoomRequest(7, 9, QStringLiteral("Team")),
        RenamePublicRoomRequest(kMaxRequestId, kMinId, QString()), RenamePublicRoomResponse(8, ResponseError()),
        RenamePublicRoomResponse(9, kRoomNotFound), CreatePrivateRoomRequest(kMaxRequestId, kMaxId),
        CreatePrivateRoomRequest(10, 0), CreatePrivateRoomResponse(11, kMaxId),
        CreatePrivateRoomResponse(kMaxRequestId, kRoomNotFound), SetSpecificRoomPermissionsRequest(12, 9, RoomPermissions()),
        SetSpecificRoomPermissionsRequest(kMaxRequestId, kMinId, someRoomPermissions()),
        SetSpecificRoomPermissionsRequest(13, kMaxId, RoomPermissions::allDenied()),
        SetSpecificRoomPermissionsResponse(14, ResponseError()), SetSpecificRoomPermissionsResponse(15, kRoomNotFound),
        ClearChatHistoryRequest(16, 9, 60000, TimeRange()),
        ClearChatHistoryRequest(kMaxRequestId, kMinId, kMaxId, TimeRange()),
        ClearChatHistoryRequest(17, kMaxId, -1, TimeRange(kMinId, kMaxId)),
        ClearChatHistoryRequest(18, 9, -1, TimeRange(0, 0)), ClearChatHistoryResponse(19, ResponseError()),
        ClearChatHistoryResponse(kMaxRequestId, kRoomNotFound), SetAutoAddNewUsersToRoomRequest(20, 9, true),
        SetAutoAddNewUsersToRoomRequest(kMaxRequestId, kMinId, false),
        SetAutoAddNewUsersToRoomResponse(21, ResponseError()), SetAutoAddNewUsersToRoomResponse(22, kRoomNotFound),
        SetCanUsersSelfAddToRoomRequest(23, kMaxId, true), SetCanUsersSelfAddToRoomRequest(kMaxRequestId, 9, false),
        SetCanUsersSelfAddToRoomResponse(24, ResponseError()), SetCanUsersSelfAddToRoomResponse(25, kRoomNotFound),
        SetCanUsersSelfRemoveFromRoomRequest(26, 9, false),
        SetCanUsersSelfRemoveFromRoomRequest(kMaxRequestId, kMinId, true),
        SetCanUsersSelfRemoveFromRoomResponse(27, ResponseError()), SetCanUsersSelfRemoveFromRoomResponse(28, kRoomNotFound),
        ClonePublicRoomRequest(29, 9, QStringLiteral("Copy")), ClonePublicRoomRequest(kMaxRequestId, kMinId, QString()),
        ClonePublicRoomResponse(30, kMaxId), ClonePublicRoomResponse(kMaxRequestId, kRoomNotFound));
}

// Each list is too short or holds one element of the wrong type, and the message must be refused
// before its content is interpreted. Integer widths count: an I32 is not accepted for a 64-bit
// room id even when the value would fit.
TEST(RoomMessagesTest, MalformedListsAreRefused)
{
    // An empty byte array in the error position means success, so the lists using it fail for
    // another reason.
    const QByteArray none;
    expectRefused<RoomsByRoomIdsRequest>(makeArgs(I32{1}));
    // The element type of a list is checked too: 16-bit ids are not widened to 64 bits.
    expectRefused<RoomsByRoomIdsRequest>(makeArgs(I32{1}, QList<qint16>{3}));
    expectRefused<RoomsByRoomIdsRequest>(makeArgs(I64{1}, QList<qint64>{3}));

    // This response has no error element: the rooms follow the request id directly and the
    // memberships come third, so here the memberships are absent.
    expectRefused<RoomsByRoomIdsResponse>(makeArgs(I32{1}, none));
    expectRefused<RoomsByRoomIdsResponse>(makeArgs(I32{1}, "rooms", none));

    expectRefused<CreatePublicRoomRequest>(makeArgs(I32{1}));
    expectRefused<CreatePublicRoomRequest>(makeArgs(I32{1}, QByteArray("name")));
    // The created room id is required here, unlike in the private room's response.
    expectRefused<CreatePublicRoomResponse>(makeArgs(I32{1}, none));
    expectRefused<CreatePublicRoomResponse>(makeArgs(I32{1}, none, I32{5}));
    expectRefused<ClonePublicRoomResponse>(makeArgs(I32{1}, none));
    expectRefused<ClonePublicRoomResponse>(makeArgs(I32{1}, none, I32{5}));
    // Leniency covers only the created id. The error element must be present, and it must be
    // bytes.
    expectRefused<CreatePrivateRoomResponse>(makeArgs(I32{1}));
    expectRefused<CreatePrivateRoomResponse>(makeArgs(I32{1}, "error", I64{5}));

    expectRefused<DeleteRoomRequest>(makeArgs(I32{1}, I32{42}));
    expectRefused<DeleteRoomResponse>(makeArgs(I32{1}));
    expectRefused<RenamePublicRoomRequest>(makeArgs(I32{1}, I64{9}));
    expectRefused<RenamePublicRoomResponse>(makeArgs(I32{1}, I32{0}));
    expectRefused<CreatePrivateRoomRequest>(makeArgs(I32{1}));
    expectRefused<SetSpecificRoomPermissionsRequest>(makeArgs(I32{1}, I64{9}));
    expectRefused<SetSpecificRoomPermissionsResponse>(makeArgs(I32{1}));
    expectRefused<ClonePublicRoomRequest>(makeArgs(I32{1}, I64{9}));

    // All three time values are always sent.
    expectRefused<ClearChatHistoryRequest>(makeArgs(I32{1}, I64{9}, I64{60000}, I64{0}));
    // Here the count is right, but the minimum age is a 32-bit -1 instead of a 64-bit one.
    expectRefused<ClearChatHistoryRequest>(makeArgs(I32{1}, I64{9}, I32{-1}, I64{0}, I64{0}));
    expectRefused<ClearChatHistoryResponse>(makeArgs(I32{1}));

    expectRefused<SetAutoAddNewUsersToRoomRequest>(makeArgs(I32{1}, I64{9}));
    // A flag must have the boolean type; the 8-bit integer 1 is not taken for true.
    expectRefused<SetAutoAddNewUsersToRoomRequest>(makeArgs(I32{1}, I64{9}, I8{1}));
    expectRefused<SetAutoAddNewUsersToRoomResponse>(makeArgs(I32{1}));
    expectRefused<SetCanUsersSelfAddToRoomRequest>(makeArgs(I32{1}, I64{9}));
    expectRefused<SetCanUsersSelfAddToRoomResponse>(makeArgs(I32{1}));
    expectRefused<SetCanUsersSelfRemoveFromRoomRequest>(makeArgs(I32{1}, I32{9}, true));
    expectRefused<SetCanUsersSelfRemoveFromRoomResponse>(makeArgs(I32{1}));
}

// These lists have the right count and types, so they pass the checks of the previous test and
// fail one level deeper, inside the bytes of a nested record. Unlike unreadable push notification
// options, such records are not replaced by defaults.
TEST(RoomMessagesTest, CarriedRecordsThatDoNotDecodeAreRefused)
{
    // Each reader says why, then the message logs its failure record.
    const QByteArray rooms = RoomSerializer::toByteArray(RoomSet({makeRoom(3, RoomType::Public, QStringLiteral("a"))}));
    // Both byte arrays are valid, so each case below can damage one of them and leave the other
    // intact, which ties the refusal to the damaged part.
    const QByteArray relations = NetworkMessageUtil::toByteArray(QList<UserToRoomRelation>{roomRelation(7, 3, true)});
    // A well-formed list with one element of zero bytes. The outer list can be read, but the
    // element is not a room, so one bad room refuses the whole response.
    ArgList emptyRoomElement;
    emptyRoomElement.appendByteArray(QByteArray());
    expectRefusedBySerializer<RoomsByRoomIdsResponse>(makeArgs(I32{1}, QByteArray("not a list"), relations));
    // Cutting off the last three bytes leaves a valid beginning, which must not be accepted as a
    // shorter result.
    expectRefusedBySerializer<RoomsByRoomIdsResponse>(makeArgs(I32{1}, rooms.left(rooms.size() - 3), relations));
    expectRefusedBySerializer<RoomsByRoomIdsResponse>(makeArgs(I32{1}, emptyRoomElement.toByteArray(), relations));
    expectRefusedBySerializer<RoomsByRoomIdsResponse>(makeArgs(I32{1}, rooms, QByteArray("not a list")));

    expectRefusedBySerializer<SetSpecificRoomPermissionsRequest>(makeArgs(I32{1}, I64{9}, QByteArray("not a map")));
    // A state outside Denied, Granted and Inherited is no decision to store.
    QByteArray unknownState = RoomPermissions().toByteArray();
    // Permissions without decisions hold Inherited, so the last byte of value 2 is taken as a
    // state and overwritten with 7. The rest of the encoding stays valid, and only the state
    // itself can be the cause of the refusal.
    const qsizetype stateAt = unknownState.lastIndexOf(char(2));
    // lastIndexOf gives -1 when nothing is found; stopping here keeps the next line from writing
    // outside the array.
    ASSERT_GT(stateAt, 0);
    unknownState[stateAt] = char(7);
    expectRefusedBySerializer<SetSpecificRoomPermissionsRequest>(makeArgs(I32{1}, I64{9}, unknownState));
}

// Follows ids and records from unordered, repeating input to ordered sets, and checks that what is
// encoded afterwards comes from the sets and not from the received list.
TEST(RoomMessagesTest, RoomsByRoomIds)
{
    // The ids 9, 3, 9 become 3, 9: sorted, with the repetition dropped.
    const auto request = expectDecoded<RoomsByRoomIdsRequest>(makeArgs(I32{5}, QList<qint64>{9, 3, 9}));
    EXPECT_EQ(request.roomIds().values(), (QList<qint64>{3, 9}));
    // Encoding again therefore gives two ids, not the three that were received.
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{5}, QList<qint64>{3, 9}).toByteArray());
    EXPECT_EQ(RoomsByRoomIdsRequest(5, {8, 3}).toString(),
              QStringLiteral("RoomsByRoomIdsRequest[requestId()=5, m_roomIds={3,8}]"));

    // Sets built from what arrives: rooms by id, memberships by user and room, each once.
    ArgList roomList;
    // The list is assembled by hand because a RoomSet would already have removed the second room 9
    // before encoding.
    for (const qint64 roomId : {9, 3, 9})
        roomList.appendByteArray(RoomSerializer::toByteArray(makeRoom(roomId, RoomType::Public, QStringLiteral("r"))));
    // The relations are passed as a plain list for the same reason, so that they arrive unsorted.
    // The trailing string is ignored.
    const auto response = expectDecoded<RoomsByRoomIdsResponse>(
        makeArgs(I32{6}, roomList.toByteArray(),
                 NetworkMessageUtil::toByteArray(
                     QList<UserToRoomRelation>{roomRelation(8, 3, false), roomRelation(7, 9, true), roomRelation(7, 3, false)}),
                 "surplus"));
    EXPECT_EQ(response.rooms().roomIds().values(), (QList<qint64>{3, 9}));
    ASSERT_EQ(response.userToRoomRelations().size(), 3);
    // Sorted by user first and room second, the input (8,3), (7,9), (7,3) becomes (7,3), (7,9),
    // (8,3).
    EXPECT_EQ(response.userToRoomRelations().relations().at(0), roomRelation(7, 3, false));
    EXPECT_EQ(response.userToRoomRelations().relations().at(1), roomRelation(7, 9, true));
    // Only the properties are compared, so the empty name of the room built here makes no
    // difference.
    EXPECT_EQ(response.rooms().findByRoomId(9).properties(), makeRoom(9, RoomType::Public, QString()).properties());

    // Two empty sets are a valid answer, for instance when none of the requested rooms exists.
    const auto empty =
        expectDecoded<RoomsByRoomIdsResponse>(RoomsByRoomIdsResponse(7, RoomSet(), UserToRoomRelationSet()).toArgs());
    EXPECT_TRUE(empty.rooms().isEmpty());
    EXPECT_TRUE(empty.userToRoomRelations().isEmpty());
    // The debug text shows an error with code 0 although no error is transmitted for this message.
    EXPECT_EQ(empty.toString(),
              QStringLiteral("RoomsByRoomIdsResponse[m_requestId=7, m_error=ResponseError["
                             "m_errorCode=0, m_errorText=], m_rooms=RoomSet[], "
                             "m_userToRoomRelations=UserToRoomRelationSet[]]"));
}

// The created room id is -1 whenever there is none to report. The table runs the lenient reading
// of the private room's response, and the checks after it cover the constructors, the texts and
// the encoding.
TEST(RoomMessagesTest, CreatedRoomIds)
{
    struct Case {
        ArgList args;
        qint64 createdRoomId;
    };
    // The private room's id is read leniently: missing or mistyped, it is -1 and the response a success.
    const Case cases[] = {
        {makeArgs(I32{1}, QByteArray()), -1},
        {makeArgs(I32{1}, QByteArray(), I32{5}), -1},
        {makeArgs(I32{1}, QByteArray(), "5"), -1},
        {makeArgs(I32{1}, QByteArray(), I64{5}), 5},
        {makeArgs(I32{1}, QByteArray(), I64{5}, "surplus"), 5},
    };
    for (const Case &c : cases) {
        // Adds the argument list to each failure message in this round, as all cases fail on the
        // same source lines.
        SCOPED_TRACE(c.args.toString().toStdString());
        // A new capture for each case, so a logged line is blamed on the case that caused it.
        // Falling back to -1 must not log anything.
        LogCapture log;
        const auto response = expectDecoded<CreatePrivateRoomResponse>(c.args);
        EXPECT_EQ(response.createdRoomId(), c.createdRoomId);
        EXPECT_EQ(response.error().errorCode(), 0);
        EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    }

    // The error constructors and the null responses hold -1.
    EXPECT_EQ(CreatePublicRoomResponse(1, kRoomNotFound).createdRoomId(), -1);
    EXPECT_EQ(CreatePrivateRoomResponse(1, kRoomNotFound).createdRoomId(), -1);
    EXPECT_EQ(ClonePublicRoomResponse(1, kRoomNotFound).createdRoomId(), -1);
    EXPECT_EQ(ClonePublicRoomResponse().createdRoomId(), -1);
    // A null response still prints its id of -1, unlike DeleteRoomResponse, which prints only
    // "Null".
    EXPECT_EQ(CreatePublicRoomResponse().toString(),
              QStringLiteral("CreatePublicRoomResponse[Null, m_createdRoomId=-1]"));
    EXPECT_EQ(CreatePublicRoomResponse(7, 42).toString(),
              QStringLiteral("CreatePublicRoomResponse[m_requestId=7, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_createdRoomId=42]"));
    // With an error the id is still written, as -1 in the third element, so the list has the same
    // shape on success and on failure.
    EXPECT_EQ(CreatePrivateRoomResponse(7, kRoomNotFound).toArgs().toByteArray(),
              makeArgs(I32{7}, kRoomNotFound.toByteArray(), I64{-1}).toByteArray());
}

// Pins the texts literally, because they differ between classes. The requests here leave out the
// request id, so DeleteRoomRequest(3, 42) shows only the 42, while the response prints its id and
// error. Default-constructed messages print "Null".
TEST(RoomMessagesTest, DebugTexts)
{
    EXPECT_EQ(DeleteRoomRequest(3, 42).toString(), QStringLiteral("DeleteRoomRequest[m_roomId=42]"));
    EXPECT_EQ(DeleteRoomResponse(7, ResponseError()).toString(),
              QStringLiteral("DeleteRoomResponse[m_requestId=7, m_error=ResponseError[m_errorCode=0, m_errorText=]]"));
    EXPECT_EQ(DeleteRoomResponse().toString(), QStringLiteral("DeleteRoomResponse[Null]"));
    EXPECT_EQ(CreatePrivateRoomRequest().toString(), QStringLiteral("CreatePrivateRoomRequest[Null]"));
    EXPECT_EQ(CreatePrivateRoomRequest(1, 8).toString(), QStringLiteral("CreatePrivateRoomRequest[m_userId=8]"));
    EXPECT_EQ(RenamePublicRoomRequest(1, 9, QStringLiteral("Team")).toString(),
              QStringLiteral("RenamePublicRoomRequest[m_roomId=9, m_roomName=Team]"));
    EXPECT_EQ(ClonePublicRoomRequest(1, 9, QStringLiteral("Copy")).toString(),
              QStringLiteral("ClonePublicRoomRequest[m_roomIdToBeCloned=9, m_clonedRoomName=Copy]"));
    EXPECT_EQ(SetCanUsersSelfRemoveFromRoomRequest(1, 9, true).toString(),
              QStringLiteral("SetCanUsersSelfRemoveFromRoomRequest[m_roomId=9, m_canUsersSelfRemoveFromRoom=true]"));
    // The expected text is built from the permissions' own toString, so this checks the nesting
    // and not how permissions are printed.
    EXPECT_EQ(SetSpecificRoomPermissionsRequest(1, 9, someRoomPermissions()).toString(),
              QStringLiteral("SetSpecificRoomPermissionsRequest[m_roomId=9, m_specificRoomPermissions=")
                  + someRoomPermissions().toString() + QLatin1Char(']'));
}

// The request can name messages by minimum age or by an explicit range, and an age of -1 means
// that the range counts. The test follows this choice through decoding, conversion to a range, the
// two contradictory ways of building a request, and encoding.
TEST(RoomMessagesTest, ClearChatHistoryTakesOneSourceOfTheTimeRange)
{
    // Expected values after decoding. In the first case the age 60000 is present, so the sent
    // range 1000 to 2000 is dropped and a null range remains.
    struct Case {
        ArgList args;
        qint64 minAge;
        TimeRange range;
    };
    // A minimum age other than -1 wins over whatever the range elements hold.
    const Case cases[] = {
        {makeArgs(I32{1}, I64{9}, I64{60000}, I64{1000}, I64{2000}), 60000, TimeRange()},
        {makeArgs(I32{1}, I64{9}, I64{60000}, I64{0}, I64{0}), 60000, TimeRange()},
        {makeArgs(I32{1}, I64{9}, I64{-1}, I64{1000}, I64{2000}), -1, TimeRange(1000, 2000)},
        {makeArgs(I32{1}, I64{9}, I64{-1}, I64{0}, I64{0}), -1, TimeRange(0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.toString().toStdString());
        const auto request = expectDecoded<ClearChatHistoryRequest>(c.args);
        EXPECT_EQ(request.minTopLevelTextMessageAgeMillis(), c.minAge);
        // Compared separately from start and end, since a null range and the range 0 to 0 are
        // written with the same numbers and must still be told apart.
        EXPECT_EQ(request.topLevelTextMessageCreatedTimeRange().isNull(), c.range.isNull());
        EXPECT_EQ(request.topLevelTextMessageCreatedTimeRange().start(), c.range.start());
        EXPECT_EQ(request.topLevelTextMessageCreatedTimeRange().end(), c.range.end());
    }

    // The age is turned into a range when asked, not when decoded.
    const auto byAge = expectDecoded<ClearChatHistoryRequest>(makeArgs(I32{1}, I64{9}, I64{60000}, I64{0}, I64{0}));
    LogCapture log;
    // The clock is read on both sides of the call, as the exact moment used inside is unknown. If
    // it reads 1000000 before and 1000005 after, the range must end between 940000 and 940005.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const TimeRange range = byAge.toLocalTimeTopLevelTextMessageCreatedTimeRange();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_FALSE(range.isNull());
    // An age has no lower limit in time: everything from 0 up to the computed end is covered.
    EXPECT_EQ(range.start(), 0);
    EXPECT_GE(range.end(), before - 60000);
    EXPECT_LE(range.end(), after - 60000);

    // An explicit range is returned as given, without reference to the current time.
    const TimeRange explicitRange =
        ClearChatHistoryRequest(1, 9, -1, TimeRange(1000, 2000)).toLocalTimeTopLevelTextMessageCreatedTimeRange();
    EXPECT_EQ(explicitRange.start(), 1000);
    EXPECT_EQ(explicitRange.end(), 2000);
    // A null request gives a null range and, unlike the contradictory requests below, logs
    // nothing.
    EXPECT_TRUE(ClearChatHistoryRequest().toLocalTimeTopLevelTextMessageCreatedTimeRange().isNull());
    // Must stay ahead of the next calls, which write critical lines to this same capture.
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();

    // Built with both sources or with neither: no range, and a critical line that says which.
    EXPECT_TRUE(ClearChatHistoryRequest(1, 9, 60000, TimeRange(1000, 2000))
                    .toLocalTimeTopLevelTextMessageCreatedTimeRange()
                    .isNull());
    EXPECT_TRUE(
        ClearChatHistoryRequest(1, 9, -1, TimeRange()).toLocalTimeTopLevelTextMessageCreatedTimeRange().isNull());
    // Each count is exactly 1, so each contradictory request logs its own message once and not the
    // other's.
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Two different sources of truth")), 1);
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("No source of truth")), 1);

    // The range is printed, the minimum age is not; a null range is written as 0 and 0.
    EXPECT_EQ(ClearChatHistoryRequest(1, 9, -1, TimeRange(1000, 2000)).toString(),
              QStringLiteral("ClearChatHistoryRequest[m_roomId=9, m_topLevelTextMessageCreatedTimeRange="
                             "Jan 1, 1970 00:00:01 - Jan 1, 1970 00:00:02]"));
    // The list keeps all five elements, with zeros as fillers for the null range. The decoder
    // disregards them because the age is not -1.
    EXPECT_EQ(ClearChatHistoryRequest(1, 9, 60000, TimeRange()).toArgs().toByteArray(),
              makeArgs(I32{1}, I64{9}, I64{60000}, I64{0}, I64{0}).toByteArray());
}

// Permissions travel as one nested byte array after the room id, and elements behind it are
// ignored. Empty bytes are valid here and mean no decision at all, while unreadable bytes cause a
// refusal.
TEST(RoomMessagesTest, SpecificRoomPermissions)
{
    const auto request = expectDecoded<SetSpecificRoomPermissionsRequest>(
        makeArgs(I32{1}, I64{9}, someRoomPermissions().toByteArray(), "surplus"));
    EXPECT_EQ(request.roomId(), 9);
    EXPECT_EQ(request.specificRoomPermissions(), someRoomPermissions());
    // Keys left out stay Inherited.
    EXPECT_EQ(expectDecoded<SetSpecificRoomPermissionsRequest>(makeArgs(I32{1}, I64{9}, QByteArray()))
                  .specificRoomPermissions(),
              RoomPermissions());
}

// Splits the requests by how a refusal reaches the client. A request moved from one group to the
// other changes what the client has to wait for, so both groups are checked.
TEST(RoomMessagesTest, ErrorResponsesOfRefusedRequests)
{
    // The error-response factory answers these requests with their response type, the created room id -1.
    const std::shared_ptr<Request> covered[] = {
        std::make_shared<CreatePublicRoomRequest>(11, QStringLiteral("Team")),
        std::make_shared<DeleteRoomRequest>(12, 9),
        std::make_shared<RenamePublicRoomRequest>(13, 9, QStringLiteral("Team")),
        std::make_shared<CreatePrivateRoomRequest>(14, 8),
        std::make_shared<SetSpecificRoomPermissionsRequest>(15, 9, RoomPermissions()),
    };
    for (const auto &request : covered) {
        SCOPED_TRACE(request->toString().toStdString());
        const auto response = Response::createErrorResponse(*request, kRoomNotFound);
        // Ends the test on an empty result, which the next lines would otherwise dereference.
        ASSERT_TRUE(response);
        // For these requests the response type has the number directly after the request type, so
        // renumbering either one breaks this check.
        EXPECT_EQ(response->type().toInt(), request->type().toInt() + 1);
        EXPECT_EQ(response->requestId(), request->requestId());
        EXPECT_EQ(response->error().errorText(), kRoomNotFound.errorText());
    }
    // Compares the whole encoding for a response with an extra field: besides the id and the
    // error, it must contain the -1 as a 64-bit integer.
    const auto created = Response::createErrorResponse(CreatePublicRoomRequest(11, QStringLiteral("Team")), kRoomNotFound);
    EXPECT_EQ(created->toArgs().toByteArray(), makeArgs(I32{11}, kRoomNotFound.toByteArray(), I64{-1}).toByteArray());

    // The others are refused with a server error event instead.
    const std::shared_ptr<Request> uncovered[] = {
        std::make_shared<RoomsByRoomIdsRequest>(1, FlatSet<qint64>{9}),
        std::make_shared<ClearChatHistoryRequest>(2, 9, 60000, TimeRange()),
        std::make_shared<SetAutoAddNewUsersToRoomRequest>(3, 9, true),
        std::make_shared<SetCanUsersSelfAddToRoomRequest>(4, 9, true),
        std::make_shared<SetCanUsersSelfRemoveFromRoomRequest>(5, 9, true),
        std::make_shared<ClonePublicRoomRequest>(6, 9, QStringLiteral("Copy")),
    };
    // An empty result is the agreed signal here, not a failure of the factory. The request's text
    // is streamed in to show which entry failed.
    for (const auto &request : uncovered)
        EXPECT_FALSE(Response::createErrorResponse(*request, kRoomNotFound)) << request->toString().toStdString();
}

} // namespace
