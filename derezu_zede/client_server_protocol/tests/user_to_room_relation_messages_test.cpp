// The membership messages: the users-to-rooms chart, adding users to public rooms and removing them, the moderator
// role, the requester's own room flags and a member's personal permission set.
#include "add_user_to_public_room_request.h"
#include "add_user_to_public_rooms_request.h"
#include "add_user_to_public_rooms_response.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "network_message_util.h"
#include "remove_user_from_public_room_request.h"
#include "set_personal_room_permissions_request.h"
#include "set_public_room_moderator_request.h"
#include "set_room_archived_request.h"
#include "set_room_notifications_muted_request.h"
#include "set_room_pinned_request.h"
#include "users_to_rooms_chart_request.h"
#include "users_to_rooms_chart_response.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace client_server_protocol;
using namespace message_test_support;
using client_server_protocol_impl::NetworkMessageUtil;

namespace {

// The refusal shared by the tests below. It is built from a text alone, which gives it the error
// code 1 seen in DebugTexts.
const ResponseError kPermissionDenied(QStringLiteral("Permission denied."));

// One permission denied and one granted, the rest left as the builder sets them. With both states
// present, a reader that mixes them up or loses one gives back a different set.
RoomPermissions somePersonalPermissions()
{
    return RoomPermissions::Builder()
        .canUseIntercom(PermissionState::Denied)
        .canShareScreen(PermissionState::Granted)
        .build();
}

// Builds a relation in which only the archived flag varies. Muting is on and personal permissions
// are set, so the properties differ from default-built ones even when isArchived is false.
UserToRoomRelation membership(qint64 userId, qint64 roomId, bool isArchived)
{
    UserToRoomRelationProperties properties;
    properties.setIsArchived(isArchived);
    properties.setIsNotificationsMuted(true);
    properties.setPersonalRoomPermissions(somePersonalPermissions());
    return UserToRoomRelation(userId, roomId, properties);
}

// A chart whose parts agree: the memberships link user 7 to room 3 and user kMinId to room kMaxId,
// and those ids also appear in the two lists of pairs. It is built anew on each call, and the
// tests compare the results of separate calls, so it must not depend on anything that changes.
UsersToRoomsChart chart()
{
    return UsersToRoomsChart(7, {{7, 1700000000000}, {kMinId, kMaxId}}, {{3, 1}, {kMaxId, kMinId}},
                             UserToRoomRelationSet({membership(7, 3, true), membership(kMinId, kMaxId, false)}));
}


// Covers each message of the group with ordinary values and with the ends of its id ranges, and
// the responses that have an error slot both with and without an error.
TEST(UserToRoomRelationMessagesTest, RoundTrip)
{
    // A real checksum stands for a requester that already has a chart; the empty one in the first
    // request stands for a requester that has none.
    const QByteArray checksum = chart().checksum();
    // Mind the argument order: adding, removing and personal permissions take the user before the
    // room, while the moderator request takes the room first. Swapped ids would still compile,
    // since both are 64-bit integers. The default-built chart and the chart made of empty lists
    // are separate cases.
    expectRoundTrips(
        UsersToRoomsChartRequest(0, QByteArray()), UsersToRoomsChartRequest(kMaxRequestId, checksum),
        UsersToRoomsChartResponse(1, UsersToRoomsChart()), UsersToRoomsChartResponse(kMaxRequestId, chart()),
        UsersToRoomsChartResponse(2, UsersToRoomsChart(0, {}, {}, UserToRoomRelationSet())),
        AddUserToPublicRoomRequest(kMaxRequestId, kMinId, kMaxId), AddUserToPublicRoomRequest(3, 7, 9),
        AddUserToPublicRoomResponse(4, ResponseError()), AddUserToPublicRoomResponse(kMaxRequestId, kPermissionDenied),
        RemoveUserFromPublicRoomRequest(5, kMaxId, kMinId), RemoveUserFromPublicRoomResponse(6, ResponseError()),
        RemoveUserFromPublicRoomResponse(7, kPermissionDenied), SetPublicRoomModeratorRequest(kMaxRequestId, 9, 7, true),
        SetPublicRoomModeratorRequest(8, kMinId, kMaxId, false), SetPublicRoomModeratorResponse(9, ResponseError()),
        SetPublicRoomModeratorResponse(10, kPermissionDenied), SetRoomArchivedRequest(11, 9, true),
        SetRoomArchivedRequest(kMaxRequestId, kMinId, false), SetRoomArchivedResponse(12, ResponseError()),
        SetRoomArchivedResponse(13, kPermissionDenied), SetRoomPinnedRequest(14, kMaxId, true),
        SetRoomPinnedRequest(15, 9, false), SetRoomPinnedResponse(16, ResponseError()),
        SetRoomPinnedResponse(kMaxRequestId, kPermissionDenied), SetRoomNotificationsMutedRequest(17, 9, true),
        SetRoomNotificationsMutedRequest(kMaxRequestId, 9, false),
        SetRoomNotificationsMutedResponse(18, ResponseError()), SetRoomNotificationsMutedResponse(19, kPermissionDenied),
        AddUserToPublicRoomsRequest(20, 7, {}), AddUserToPublicRoomsRequest(kMaxRequestId, kMinId, {kMaxId, 3, kMinId}),
        AddUserToPublicRoomsResponse(21, ResponseError(), {}),
        AddUserToPublicRoomsResponse(kMaxRequestId, ResponseError(), {9, 3, kMinId}),
        AddUserToPublicRoomsResponse(22, kPermissionDenied), SetPersonalRoomPermissionsRequest(23, 7, 9, RoomPermissions()),
        SetPersonalRoomPermissionsRequest(kMaxRequestId, kMinId, kMaxId, somePersonalPermissions()),
        SetPersonalRoomPermissionsResponse(24, ResponseError()),
        SetPersonalRoomPermissionsResponse(kMaxRequestId, kPermissionDenied));
}

TEST(UserToRoomRelationMessagesTest, MalformedListsAreRefused)
{
    // Empty bytes in the error slot mean success. Below they fill that slot correctly, so that
    // only the list of rooms can be the reason for the refusal.
    const QByteArray none;
    expectRefused<UsersToRoomsChartRequest>(makeArgs(I32{1}));
    // The checksum has to be bytes; text is not converted.
    expectRefused<UsersToRoomsChartRequest>(makeArgs(I32{1}, "checksum"));
    expectRefused<UsersToRoomsChartResponse>(makeArgs(I32{1}));
    // The chart response has no error slot on the wire: element 1 is already the chart, and a
    // 64-bit integer cannot be one.
    expectRefused<UsersToRoomsChartResponse>(makeArgs(I32{1}, I64{7}));

    expectRefused<AddUserToPublicRoomRequest>(makeArgs(I32{1}, I64{7}));
    // The room id is right here, but the user id before it has 32 bits. Ids are 64-bit on the
    // wire, whatever their value.
    expectRefused<AddUserToPublicRoomRequest>(makeArgs(I32{1}, I32{7}, I64{9}));
    expectRefused<AddUserToPublicRoomResponse>(makeArgs(I32{1}));
    expectRefused<RemoveUserFromPublicRoomRequest>(makeArgs(I32{1}, I64{7}, I32{9}));
    expectRefused<RemoveUserFromPublicRoomResponse>(makeArgs(I32{1}, "error"));
    // The moderator flag is required. This differs from the archived, pinned and muted requests,
    // where a list without the flag is accepted and means false.
    expectRefused<SetPublicRoomModeratorRequest>(makeArgs(I32{1}, I64{9}, I64{7}));
    // A flag must be a real boolean element; an 8-bit integer with the value 1 does not stand in
    // for it.
    expectRefused<SetPublicRoomModeratorRequest>(makeArgs(I32{1}, I64{9}, I64{7}, I8{1}));
    expectRefused<SetPublicRoomModeratorResponse>(makeArgs(I32{1}));

    // The room id is required; so is a third element that is no flag.
    expectRefused<SetRoomArchivedRequest>(makeArgs(I32{1}));
    expectRefused<SetRoomArchivedRequest>(makeArgs(I32{1}, I32{9}));
    expectRefused<SetRoomArchivedRequest>(makeArgs(I32{1}, I64{9}, I8{1}));
    expectRefused<SetRoomPinnedRequest>(makeArgs(I32{1}, "room"));
    // The word "true" is text and is not parsed into a flag.
    expectRefused<SetRoomNotificationsMutedRequest>(makeArgs(I32{1}, I64{9}, "true"));
    expectRefused<SetRoomArchivedResponse>(makeArgs(I32{1}));
    expectRefused<SetRoomPinnedResponse>(makeArgs(I32{1}));
    expectRefused<SetRoomNotificationsMutedResponse>(makeArgs(I32{1}));

    expectRefused<AddUserToPublicRoomsRequest>(makeArgs(I32{1}, I64{7}));
    // The element type of the list counts as well: room ids must be a list of 64-bit integers, and
    // a 16-bit list is not widened.
    expectRefused<AddUserToPublicRoomsRequest>(makeArgs(I32{1}, I64{7}, QList<qint16>{3}));
    // The list of rooms must be present even if it is empty, also in a response that carries an
    // error.
    expectRefused<AddUserToPublicRoomsResponse>(makeArgs(I32{1}, none));
    expectRefused<AddUserToPublicRoomsResponse>(makeArgs(I32{1}, none, QList<qint8>{3}));

    expectRefused<SetPersonalRoomPermissionsRequest>(makeArgs(I32{1}, I64{7}, I64{9}));
    // With the room id left out, the permission bytes stand at index 2, where a 64-bit integer is
    // expected. Optional-looking gaps are not skipped over.
    expectRefused<SetPersonalRoomPermissionsRequest>(makeArgs(I32{1}, I64{7}, somePersonalPermissions().toByteArray()));
    expectRefused<SetPersonalRoomPermissionsResponse>(makeArgs(I32{1}));
}

TEST(UserToRoomRelationMessagesTest, CarriedRecordsThatDoNotDecodeAreRefused)
{
    // The reader says why, then the message logs its failure record.
    const QByteArray bytes = NetworkMessageUtil::toByteArray(chart());
    // Cuts the last two bytes off a valid chart. The outer argument list is still whole, so the
    // failure arises while reading the chart inside it.
    expectRefusedBySerializer<UsersToRoomsChartResponse>(makeArgs(I32{1}, bytes.left(bytes.size() - 2)));
    expectRefusedBySerializer<UsersToRoomsChartResponse>(makeArgs(I32{1}, QByteArray("not a list")));
    expectRefusedBySerializer<SetPersonalRoomPermissionsRequest>(
        makeArgs(I32{1}, I64{7}, I64{9}, QByteArray("not a map")));
}

TEST(UserToRoomRelationMessagesTest, Chart)
{
    // Empty bytes are the null chart, which prints as such.
    const auto empty = expectDecoded<UsersToRoomsChartResponse>(makeArgs(I32{1}, QByteArray()));
    // Although the element is present, empty bytes do not become a chart with empty lists but the
    // null chart, which callers can tell apart with isNull().
    EXPECT_TRUE(empty.chart().isNull());
    // The error prints as success although it does not travel: the response is decoded from the
    // request id and the chart alone, and its error keeps the default value.
    EXPECT_EQ(empty.toString(),
              QStringLiteral("UsersToRoomsChartResponse[m_requestId=1, m_error=ResponseError["
                             "m_errorCode=0, m_errorText=], m_chart=UsersToRoomsChart[Null]]"));

    const auto full =
        expectDecoded<UsersToRoomsChartResponse>(makeArgs(I32{2}, NetworkMessageUtil::toByteArray(chart())));
    EXPECT_FALSE(full.chart().isNull());
    // The expected side is a second chart built from the same values. The checksum must therefore
    // depend on the content only and survive encoding and decoding.
    EXPECT_EQ(full.chart().checksum(), chart().checksum());
    EXPECT_EQ(full.chart().roomIdToLastModifiedPairs(), chart().roomIdToLastModifiedPairs());

    // The web API asks with request id 0 and no checksum; the checksum prints in hexadecimal.
    EXPECT_EQ(UsersToRoomsChartRequest(0, QByteArray()).toString(),
              QStringLiteral("UsersToRoomsChartRequest[requestId()=0, m_slaveChartChecksum=]"));
    // Two digits per byte, so the leading zero of 0a is kept.
    EXPECT_EQ(UsersToRoomsChartRequest(5, QByteArray::fromHex("0aff")).toString(),
              QStringLiteral("UsersToRoomsChartRequest[requestId()=5, m_slaveChartChecksum=0aff]"));
}

// Pins how the archived, pinned and muted requests read their optional flag: only the length of
// exactly three elements makes them look at it.
TEST(UserToRoomRelationMessagesTest, RoomFlagCountsOnlyInAListOfThree)
{
    struct Case {
        ArgList args;
        bool flag;
    };
    // Two elements mean false and three give the flag's value. With four the flag is not read:
    // true followed by a surplus element still gives false, and an 8-bit integer, refused in a
    // list of three, passes unnoticed. A sender that appends a fourth element would thus turn the
    // flag off for this reader.
    const Case cases[] = {
        {makeArgs(I32{1}, I64{9}), false},
        {makeArgs(I32{1}, I64{9}, true), true},
        {makeArgs(I32{1}, I64{9}, false), false},
        {makeArgs(I32{1}, I64{9}, true, "surplus"), false},
        {makeArgs(I32{1}, I64{9}, I8{1}, "surplus"), false},
    };
    for (const Case &c : cases) {
        // Names the argument list in a failure message; without it the five cases could not be
        // told apart.
        SCOPED_TRACE(c.args.toString().toStdString());
        // A new capture for each case, so an entry written in one round cannot fail the next.
        // Ignoring the flag must not leave a log entry either.
        LogCapture log;
        // The three requests have the same wire form, a request id, a room id and an optional
        // flag, so one table serves them.
        EXPECT_EQ(expectDecoded<SetRoomArchivedRequest>(c.args).isRoomArchived(), c.flag);
        EXPECT_EQ(expectDecoded<SetRoomPinnedRequest>(c.args).isRoomPinned(), c.flag);
        EXPECT_EQ(expectDecoded<SetRoomNotificationsMutedRequest>(c.args).isRoomNotificationsMuted(), c.flag);
        EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    }
    // The flag is always written.
    EXPECT_EQ(expectDecoded<SetRoomPinnedRequest>(makeArgs(I32{1}, I64{9})).toArgs().toByteArray(),
              makeArgs(I32{1}, I64{9}, false).toByteArray());
}

TEST(UserToRoomRelationMessagesTest, DebugTexts)
{
    // The request id 1 is not part of this text, whereas the moderator request below does print
    // its id. The texts follow no common pattern, so each is pinned separately.
    EXPECT_EQ(AddUserToPublicRoomRequest(1, 7, 9).toString(),
              QStringLiteral("AddUserToPublicRoomRequest[m_userId=7, m_roomId=9]"));
    EXPECT_EQ(RemoveUserFromPublicRoomRequest().toString(), QStringLiteral("RemoveUserFromPublicRoomRequest[Null]"));
    // Constructed with room 9 before user 7, and printed in that order too.
    EXPECT_EQ(SetPublicRoomModeratorRequest(4, 9, 7, true).toString(),
              QStringLiteral("SetPublicRoomModeratorRequest[requestId()=4, m_roomId=9, m_targetUserId=7, "
                             "m_isModerator=true]"));
    EXPECT_EQ(SetRoomArchivedRequest(1, 9, true).toString(),
              QStringLiteral("SetRoomArchivedRequest[m_roomId=9, m_isRoomArchived=true]"));
    EXPECT_EQ(SetRoomNotificationsMutedRequest(1, 9, false).toString(),
              QStringLiteral("SetRoomNotificationsMutedRequest[m_roomId=9, m_isRoomNotificationsMuted=false]"));
    EXPECT_EQ(SetRoomPinnedResponse(3, kPermissionDenied).toString(),
              QStringLiteral("SetRoomPinnedResponse[m_requestId=3, m_error=ResponseError[m_errorCode=1, "
                             "m_errorText=Permission denied.]]"));
    // The room before the user, although the user comes first on the wire.
    EXPECT_EQ(SetPersonalRoomPermissionsRequest(1, 7, 9, somePersonalPermissions()).toString(),
              QStringLiteral("SetPersonalRoomPermissionsRequest[m_roomId=9, m_userId=7, m_personalRoomPermissions=")
                  + somePersonalPermissions().toString() + QLatin1Char(']'));
    EXPECT_EQ(SetPersonalRoomPermissionsRequest().toString(),
              QStringLiteral("SetPersonalRoomPermissionsRequest[Null]"));
    // The response keeps the room ids in the order given, here 9 before 3. The request sorts its
    // ids, as RoomIdsAndPermissions shows.
    EXPECT_EQ(AddUserToPublicRoomsResponse(2, ResponseError(), {9, 3}).toString(),
              QStringLiteral("AddUserToPublicRoomsResponse[m_requestId=2, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_userAddedToRoomIds={9,3}]"));
}

TEST(UserToRoomRelationMessagesTest, RoomIdsAndPermissions)
{
    // Three ids with a duplicate and out of order: 7, 3, 7. The request holds them as a set, so 3,
    // 7 remain.
    const auto request = expectDecoded<AddUserToPublicRoomsRequest>(makeArgs(I32{1}, I64{8}, QList<qint64>{7, 3, 7}));
    EXPECT_EQ(request.roomIds().values(), (QList<qint64>{3, 7}));
    // Encoding the decoded request writes the reduced list. For such input the bytes differ from
    // those received, so nothing may rely on getting the same bytes back.
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, I64{8}, QList<qint64>{3, 7}).toByteArray());
    EXPECT_EQ(request.toString(), QStringLiteral("AddUserToPublicRoomsRequest[m_userId=8, m_roomIds={3,7}]"));

    const auto permissions = expectDecoded<SetPersonalRoomPermissionsRequest>(
        makeArgs(I32{1}, I64{7}, I64{9}, somePersonalPermissions().toByteArray()));
    // User 7 comes before room 9 on the wire. Two different ids are used so that a swap would
    // show.
    EXPECT_EQ(permissions.userId(), 7);
    EXPECT_EQ(permissions.roomId(), 9);
    EXPECT_EQ(permissions.personalRoomPermissions(), somePersonalPermissions());
}

// Checks that a refused request can be answered without knowing its class: createErrorResponse()
// gets only the base class and has to find the matching response itself.
TEST(UserToRoomRelationMessagesTest, ErrorResponsesOfRefusedRequests)
{
    // Each request has its own id, 11 to 18, so a response with the id of another one would be
    // noticed.
    const std::shared_ptr<Request> covered[] = {
        std::make_shared<AddUserToPublicRoomRequest>(11, 7, 9),
        std::make_shared<RemoveUserFromPublicRoomRequest>(12, 7, 9),
        std::make_shared<SetPublicRoomModeratorRequest>(13, 9, 7, true),
        std::make_shared<SetRoomArchivedRequest>(14, 9, true),
        std::make_shared<SetRoomPinnedRequest>(15, 9, true),
        std::make_shared<SetRoomNotificationsMutedRequest>(16, 9, true),
        std::make_shared<AddUserToPublicRoomsRequest>(17, 7, FlatSet<qint64>{9}),
        std::make_shared<SetPersonalRoomPermissionsRequest>(18, 7, 9, RoomPermissions()),
    };
    for (const auto &request : covered) {
        SCOPED_TRACE(request->toString().toStdString());
        const auto response = Response::createErrorResponse(*request, kPermissionDenied);
        // The lines below dereference the pointer, so the test has to end here if there is no
        // response.
        ASSERT_TRUE(response);
        // For these requests the response type is numbered directly after the request type. Giving
        // one of them another number breaks this pairing and fails here.
        EXPECT_EQ(response->type().toInt(), request->type().toInt() + 1);
        EXPECT_EQ(response->requestId(), request->requestId());
        EXPECT_EQ(response->error().errorText(), kPermissionDenied.errorText());
    }
    // The refused list of rooms carries no room.
    const auto rooms = Response::createErrorResponse(AddUserToPublicRoomsRequest(17, 7, {9}), kPermissionDenied);
    // Request id, error and an empty list: the third element is written even on refusal, because
    // the reader refuses a response without it.
    EXPECT_EQ(rooms->toArgs().toByteArray(), makeArgs(I32{17}, kPermissionDenied.toByteArray(), QList<qint64>()).toByteArray());
    // The chart response has no error slot on the wire, and a chart request gets no error
    // response: the result is null.
    EXPECT_FALSE(Response::createErrorResponse(UsersToRoomsChartRequest(1, QByteArray()), kPermissionDenied));
}

} // namespace
