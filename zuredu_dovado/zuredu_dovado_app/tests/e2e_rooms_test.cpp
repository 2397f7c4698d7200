// End to end: rooms and memberships as the clients of their members see them — a public room created, members
// added and removed, and each member's client told to synchronise and finding the room in its chart.
#include "e2e_fixture.h"

#include "add_user_to_public_room_request.h"
#include "create_public_room_request.h"
#include "create_public_room_response.h"
#include "data_sync_required_event.h"
#include "delete_room_request.h"
#include "remove_user_from_public_room_request.h"
#include "rename_public_room_request.h"
#include "rooms_by_room_ids_request.h"
#include "rooms_by_room_ids_response.h"
#include "users_to_rooms_chart_request.h"
#include "users_to_rooms_chart_response.h"

using namespace client_server_protocol;

namespace {

// Judges a change to a room by two signs at a member's client: the number of synchronise events it
// has received, and the chart the server returns when asked. The usual path is to read the event
// count, let the administrator send the change, wait until the count has grown, and only then
// fetch the chart and look for the room's id. The count has to be read before the change, since an
// event that is already counted would leave the wait with nothing to see. Refused changes are
// checked the other way round: the chart, and for a rename the count too, must show nothing new.
class E2eRoomsTest : public E2eFixture
{
protected:
    // With no checksum the chart comes with its content; with the checksum of a chart already
    // held, an unchanged chart comes back null. The pointer itself can be empty when no answer
    // came, so callers assert it before they read the chart.
    static std::shared_ptr<UsersToRoomsChartResponse> chartOf(E2eClient &client, const QByteArray &checksum = {})
    {
        return client.call<UsersToRoomsChartResponse>(UsersToRoomsChartRequest(client.nextRequestId(), checksum));
    }

    // The number only has meaning against an earlier reading from the same client: the tests
    // compare two readings and expect no fixed total.
    static qsizetype dataSyncCount(E2eClient &client) { return client.received<DataSyncRequiredEvent>().size(); }
};

TEST_F(E2eRoomsTest, ANewMemberIsToldToSynchroniseAndFindsTheRoom)
{
    const auto admin = loginAs(QStringLiteral("admin"));
    const auto bob = loginAs(QStringLiteral("bob"));
    const auto alice = loginAs(QStringLiteral("alice"));

    const auto created = admin->call<CreatePublicRoomResponse>(
        CreatePublicRoomRequest(admin->nextRequestId(), QStringLiteral("  Plans ")));
    ASSERT_TRUE(created);
    // Fatal, because the id read next is used by each later step.
    ASSERT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
    const qint64 roomId = created->createdRoomId();

    const auto rooms = admin->call<RoomsByRoomIdsResponse>(RoomsByRoomIdsRequest(admin->nextRequestId(), {roomId}));
    ASSERT_TRUE(rooms);
    const Room room = rooms->rooms().findByRoomId(roomId);
    // The name was sent as "  Plans " and must come back without the spaces around it.
    EXPECT_EQ(room.roomName(), QStringLiteral("Plans"));
    EXPECT_EQ(room.roomType(), RoomType::Public);
    // Creating the room is enough to make its creator a moderator; no request to add him was sent.
    EXPECT_TRUE(rooms->userToRoomRelations().find(admin->userId(), roomId).properties().isModerator());

    const qsizetype bobSyncsBefore = dataSyncCount(*bob);
    const auto bobChartBefore = chartOf(*bob);
    ASSERT_TRUE(bobChartBefore);
    EXPECT_FALSE(bobChartBefore->chart().roomIdToLastModifiedPairs().contains(roomId));
    // Used twice: now, to show that an unchanged chart is not sent again, and after Bob is added,
    // to show that the same checksum no longer matches.
    const QByteArray bobChecksum = bobChartBefore->chart().checksum();
    {
        const auto current = chartOf(*bob, bobChecksum);
        ASSERT_TRUE(current);
        EXPECT_TRUE(current->chart().isNull()) << "an unchanged chart is answered without its content";
    }

    const auto added = admin->call<AddUserToPublicRoomResponse>(
        AddUserToPublicRoomRequest(admin->nextRequestId(), bob->userId(), roomId));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->error().errorCode(), 0) << added->error().errorText().toStdString();

    // The administrator's answer and Bob's event travel on different connections, so the answer
    // does not prove that the event has arrived.
    ASSERT_TRUE(E2eClient::waitFor([&] { return dataSyncCount(*bob) > bobSyncsBefore; }));
    // The old checksum goes along on purpose: a null chart here would mean that a new membership
    // does not change the checksum.
    const auto bobChart = chartOf(*bob, bobChecksum);
    ASSERT_TRUE(bobChart);
    ASSERT_FALSE(bobChart->chart().isNull());
    EXPECT_TRUE(bobChart->chart().roomIdToLastModifiedPairs().contains(roomId));
    EXPECT_FALSE(bobChart->chart().userToRoomRelations().find(bob->userId(), roomId).isNull());
    // Bob's chart must carry the other member's relation too, not just his own.
    EXPECT_FALSE(bobChart->chart().userToRoomRelations().find(admin->userId(), roomId).isNull());
    // The chart is checked for the room's id; the name is fetched with a request of its own, which
    // also shows that Bob may now read the room.
    const auto bobRooms = bob->call<RoomsByRoomIdsResponse>(RoomsByRoomIdsRequest(bob->nextRequestId(), {roomId}));
    ASSERT_TRUE(bobRooms);
    EXPECT_EQ(bobRooms->rooms().findByRoomId(roomId).roomName(), QStringLiteral("Plans"));

    SCOPED_TRACE("a user outside the room sees nothing of it");
    const auto aliceChart = chartOf(*alice);
    ASSERT_TRUE(aliceChart);
    EXPECT_FALSE(aliceChart->chart().roomIdToLastModifiedPairs().contains(roomId));

    SCOPED_TRACE("a removed member is told again and loses the room");
    // A fresh reading is needed: the event of the add has already passed bobSyncsBefore, so a wait
    // against that would end at once.
    const qsizetype bobSyncsAfterAdd = dataSyncCount(*bob);
    const auto removed = admin->call<RemoveUserFromPublicRoomResponse>(
        RemoveUserFromPublicRoomRequest(admin->nextRequestId(), bob->userId(), roomId));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->error().errorCode(), 0) << removed->error().errorText().toStdString();
    ASSERT_TRUE(E2eClient::waitFor([&] { return dataSyncCount(*bob) > bobSyncsAfterAdd; }));
    // Asked without a checksum, so the room's absence is read from a full chart and not from an
    // answer without content.
    const auto bobChartAfter = chartOf(*bob);
    ASSERT_TRUE(bobChartAfter);
    EXPECT_FALSE(bobChartAfter->chart().roomIdToLastModifiedPairs().contains(roomId));
}

TEST_F(E2eRoomsTest, RoomRequestsOutsideTheRulesAreRefused)
{
    const auto admin = loginAs(QStringLiteral("admin"));
    const auto bob = loginAs(QStringLiteral("bob"));
    // The empty list adds no further members, which leaves Bob outside the room.
    const qint64 roomId = createPublicRoom(*admin, QStringLiteral("Board"), {});
    ASSERT_GT(roomId, 0);

    const auto blank =
        admin->call<CreatePublicRoomResponse>(CreatePublicRoomRequest(admin->nextRequestId(), QStringLiteral("   ")));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->error().errorText(), QStringLiteral("Room name is empty."));

    // Bob is no member, let alone a moderator, of the room: he cannot add himself or anybody else.
    const auto added =
        bob->call<AddUserToPublicRoomResponse>(AddUserToPublicRoomRequest(bob->nextRequestId(), bob->userId(), roomId));
    ASSERT_TRUE(added);
    EXPECT_NE(added->error().errorCode(), 0);
    // The error code alone would not show that the refused request left no membership behind; the
    // chart does.
    const auto chart = bob->call<UsersToRoomsChartResponse>(UsersToRoomsChartRequest(bob->nextRequestId(), {}));
    ASSERT_TRUE(chart);
    EXPECT_FALSE(chart->chart().roomIdToLastModifiedPairs().contains(roomId));
}

// A deleted room's memberships each name only the member who left; the room's own deletion still tells every
// former member, so each of them is told to synchronise and no longer finds the room.
TEST_F(E2eRoomsTest, EveryMemberOfADeletedRoomIsToldAndLosesTheRoom)
{
    const auto admin = loginAs(QStringLiteral("admin"));
    const auto bob = loginAs(QStringLiteral("bob"));
    const auto alice = loginAs(QStringLiteral("alice"));
    // Both lists of counts below are matched to this one by index, so the order must stay the same
    // throughout. The pointers are borrowed from the three clients above.
    const QList<E2eClient *> members{admin.get(), bob.get(), alice.get()};
    QList<qsizetype> syncsAtLogin;
    for (E2eClient *member : members)
        syncsAtLogin.append(dataSyncCount(*member));
    const qint64 roomId = createPublicRoom(*admin, QStringLiteral("Farewell"), {bob->userId(), alice->userId()});
    ASSERT_GT(roomId, 0);
    // The joins' own resynchronisation first, so that the one counted below is the deletion's.
    QList<qsizetype> syncsBefore;
    for (qsizetype i = 0; i < members.size(); ++i) {
        E2eClient &member = *members.at(i);
        ASSERT_TRUE(E2eClient::waitFor([&] { return dataSyncCount(member) > syncsAtLogin.at(i); }));
        const auto chart = chartOf(member);
        ASSERT_TRUE(chart);
        // Without this, the room's absence after the deletion would prove nothing.
        ASSERT_TRUE(chart->chart().roomIdToLastModifiedPairs().contains(roomId));
        syncsBefore.append(dataSyncCount(member));
    }

    const auto deleted = admin->call<DeleteRoomResponse>(DeleteRoomRequest(admin->nextRequestId(), roomId));
    ASSERT_TRUE(deleted);
    ASSERT_EQ(deleted->error().errorCode(), 0) << deleted->error().errorText().toStdString();

    for (qsizetype i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(i);
        E2eClient &member = *members.at(i);
        // Not fatal, so a member who is not told does not keep the others from being checked.
        EXPECT_TRUE(E2eClient::waitFor([&] { return dataSyncCount(member) > syncsBefore.at(i); }));
        const auto chart = chartOf(member);
        ASSERT_TRUE(chart);
        EXPECT_FALSE(chart->chart().roomIdToLastModifiedPairs().contains(roomId));
        EXPECT_TRUE(chart->chart().userToRoomRelations().find(member.userId(), roomId).isNull());
    }
}

// A change to a room that has gone is refused, naming the missing room, and nobody is told of a change.
TEST_F(E2eRoomsTest, ARenameOfADeletedRoomIsRefusedAndToldToNobody)
{
    const auto admin = loginAs(QStringLiteral("admin"));
    const auto bob = loginAs(QStringLiteral("bob"));
    const qsizetype syncsAtLogin = dataSyncCount(*bob);
    const qint64 roomId = createPublicRoom(*admin, QStringLiteral("Short-lived"), {bob->userId()});
    ASSERT_GT(roomId, 0);
    ASSERT_TRUE(E2eClient::waitFor([&] { return dataSyncCount(*bob) > syncsAtLogin; }));
    // Read after the join's event has arrived. If the count was 0 at login and 1 after the join,
    // the wait below needs 2, which the join alone cannot give.
    const qsizetype syncsBeforeDeletion = dataSyncCount(*bob);
    const auto deleted = admin->call<DeleteRoomResponse>(DeleteRoomRequest(admin->nextRequestId(), roomId));
    ASSERT_TRUE(deleted);
    ASSERT_EQ(deleted->error().errorCode(), 0) << deleted->error().errorText().toStdString();
    ASSERT_TRUE(E2eClient::waitFor([&] { return dataSyncCount(*bob) > syncsBeforeDeletion; }));
    // Bob's round trip: whatever the deletion still sent him has come before its answer.
    ASSERT_TRUE(bob->roundTrip());
    const qsizetype syncsBeforeRename = dataSyncCount(*bob);

    const auto renamed = admin->call<RenamePublicRoomResponse>(
        RenamePublicRoomRequest(admin->nextRequestId(), roomId, QStringLiteral("Back again")));
    ASSERT_TRUE(renamed);
    EXPECT_NE(renamed->error().errorCode(), 0);
    // Only the end of the text is compared, so the server may put words of its own before it.
    EXPECT_TRUE(renamed->error().errorText().endsWith(QStringLiteral("Room not found by roomId=%1.").arg(roomId)))
        << renamed->error().errorText().toStdString();

    // Anything the rename had sent Bob would come before the answer to his next request.
    ASSERT_TRUE(bob->roundTrip());
    EXPECT_EQ(dataSyncCount(*bob), syncsBeforeRename);
    const auto chart = chartOf(*bob);
    ASSERT_TRUE(chart);
    EXPECT_FALSE(chart->chart().roomIdToLastModifiedPairs().contains(roomId));
}

} // namespace
