/*
 * Checks how permission requests are answered, stored and announced over real client sessions. A
 * test logs clients in through the fixture, sends a request with call() and reads the typed
 * response, then looks at the events those sessions received and at what the engine now holds.
 * Basic sets are server-wide and their changes reach sessions as events, while personal sets live
 * in one user's properties. Sessions have to be logged in before a change is made, because the
 * expected event counts start from the first change.
 */
#include "user_handler_fixture.h"

#include "basic_global_permissions_changed_event.h"
#include "basic_global_permissions_request.h"
#include "basic_global_permissions_response.h"
#include "basic_private_room_permissions_changed_event.h"
#include "basic_private_room_permissions_request.h"
#include "basic_private_room_permissions_response.h"
#include "basic_public_room_permissions_changed_event.h"
#include "basic_public_room_permissions_request.h"
#include "basic_public_room_permissions_response.h"
#include "server_property_engine.h"
#include "set_basic_global_permissions_request.h"
#include "set_basic_private_room_permissions_request.h"
#include "set_basic_public_room_permissions_request.h"
#include "set_personal_global_permissions_request.h"

using namespace client_server_protocol;

namespace {

using UserPermissionHandlersTest = UserHandlerFixture;

// The three requests go out as an ordinary user, so reading the basic sets needs no administrator
// rights.
TEST_F(UserPermissionHandlersTest, BasicSetsNeverStoredAreAllGranted)
{
    const LoggedInClient ann = loggedInClient(m_ann);
    const auto global = call<BasicGlobalPermissionsResponse>(ann, BasicGlobalPermissionsRequest(1));
    const auto publicRoom = call<BasicPublicRoomPermissionsResponse>(ann, BasicPublicRoomPermissionsRequest(2));
    const auto privateRoom = call<BasicPrivateRoomPermissionsResponse>(ann, BasicPrivateRoomPermissionsRequest(3));
    // These are assertions rather than expectations because the lines below dereference the
    // responses; a missing answer must end the test, not crash it.
    ASSERT_NE(global, nullptr);
    ASSERT_NE(publicRoom, nullptr);
    ASSERT_NE(privateRoom, nullptr);
    EXPECT_EQ(global->basicGlobalPermissions(), GlobalPermissions::allGranted());
    EXPECT_EQ(publicRoom->basicPublicRoomPermissions(), RoomPermissions::allGranted());
    EXPECT_EQ(privateRoom->basicPrivateRoomPermissions(), RoomPermissions::allGranted());
}

// Every session hears of a changed basic set once, the sender's too; an unchanged set is no change, and one kind
// of room never announces the other.
TEST_F(UserPermissionHandlersTest, AChangedBasicSetIsAnnouncedToEverySessionOnce)
{
    // All three sessions exist before the first set request, so each one can be held to the full
    // event count. Ann is logged in twice with different client types to show that delivery is per
    // session, not per user.
    const LoggedInClient root = loggedInClient(m_root);
    const LoggedInClient ann = loggedInClient(m_ann);
    const LoggedInClient annOnPhone = loggedInClient(m_ann, ClientType::Android);

    // Storing the all-granted default is a change: a stored set exists afterwards.
    const GlobalPermissions granted = GlobalPermissions::allGranted();
    const auto first = call<SetBasicGlobalPermissionsResponse>(root, SetBasicGlobalPermissionsRequest(10, granted));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->error().errorCode(), 0) << errorOf(first).toStdString();
    const GlobalPermissions restricted = GlobalPermissions::Builder(granted).canCreatePublicRoom(PermissionState::Denied).build();
    // Request 11 changes the stored set and request 12 sends the same set again. Both must
    // succeed, but only 11 may produce an event. Together with request 10 that makes two global
    // events, not three.
    for (quint32 requestId : {11u, 12u}) {
        const auto response = call<SetBasicGlobalPermissionsResponse>(root, SetBasicGlobalPermissionsRequest(requestId, restricted));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorCode(), 0) << errorOf(response).toStdString();
    }
    // One room set serves both room kinds, so the values alone could not tell a public event from
    // a private one; the event type has to.
    const RoomPermissions room = RoomPermissions::Builder(RoomPermissions::allGranted()).canSendTextMessagesInDiscussion(PermissionState::Denied).build();
    const auto publicSet = call<SetBasicPublicRoomPermissionsResponse>(root, SetBasicPublicRoomPermissionsRequest(13, room));
    ASSERT_NE(publicSet, nullptr);

    // The sender is included on purpose. Order matters too: index 0 is the set from request 10 and
    // index 1 the one from request 11.
    for (const LoggedInClient *client : {&root, &ann, &annOnPhone}) {
        const auto global = eventsOf<BasicGlobalPermissionsChangedEvent>(*client);
        ASSERT_EQ(global.size(), 2);
        EXPECT_EQ(global.at(0).basicGlobalPermissions(), granted);
        EXPECT_EQ(global.at(1).basicGlobalPermissions(), restricted);
        const auto publicRooms = eventsOf<BasicPublicRoomPermissionsChangedEvent>(*client);
        ASSERT_EQ(publicRooms.size(), 1);
        EXPECT_EQ(publicRooms.at(0).basicPublicRoomPermissions(), room);
        EXPECT_TRUE(eventsOf<BasicPrivateRoomPermissionsChangedEvent>(*client).isEmpty());
    }
    // The engine is read directly, so this checks the stored value and not merely what was
    // announced.
    EXPECT_EQ(engine()->serverPropertyEngine()->basicGlobalPermissions(), restricted);

    const auto privateSet = call<SetBasicPrivateRoomPermissionsResponse>(root, SetBasicPrivateRoomPermissionsRequest(14, room));
    ASSERT_NE(privateSet, nullptr);
    // After the private set, the private count rises from 0 to 1 while the public count stays at
    // 1, although both kinds now hold equal permissions.
    EXPECT_EQ(eventsOf<BasicPrivateRoomPermissionsChangedEvent>(ann).size(), 1);
    EXPECT_EQ(eventsOf<BasicPublicRoomPermissionsChangedEvent>(ann).size(), 1);
    const auto read = call<BasicPrivateRoomPermissionsResponse>(ann, BasicPrivateRoomPermissionsRequest(15));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->basicPrivateRoomPermissions(), room);

    // Administrators only.
    const auto denied = call<SetBasicGlobalPermissionsResponse>(ann, SetBasicGlobalPermissionsRequest(16, granted));
    ASSERT_NE(denied, nullptr);
    EXPECT_EQ(denied->error().errorText(), QStringLiteral("Permission denied: Admin rights required."));
    // The refused request carried the all-granted set, so finding the restricted one still stored
    // proves that nothing was written before the rights check.
    EXPECT_EQ(engine()->serverPropertyEngine()->basicGlobalPermissions(), restricted);
}

// The new personal set replaces the old one as a whole instead of being merged into it, and the
// other user properties stay as they were.
TEST_F(UserPermissionHandlersTest, PersonalPermissionsReplaceAllSevenAndKeepTheProfile)
{
    // Bob starts with a denial that the later request does not mention. If the handler merged
    // sets, this denial would survive and the comparison with the new set would fail.
    updateProperties(m_bob, [](UserProperties &p) {
        p.setNickname(QStringLiteral("bobby"));
        p.setPersonalGlobalPermissions(GlobalPermissions::Builder().uiCanSeeTaskBoard(PermissionState::Denied).build());
    });
    const LoggedInClient root = loggedInClient(m_root);

    // An id that belongs to no user is answered with an error text naming that id, so the caller
    // gets a response rather than silence.
    const auto unknown = call<SetPersonalGlobalPermissionsResponse>(
        root, SetPersonalGlobalPermissionsRequest(20, 424242, GlobalPermissions()));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->error().errorText(), QStringLiteral("User not found by userId=424242."));

    // Only two permissions are given a state here; the others keep whatever the builder starts
    // with, and they too must overwrite Bob's old values.
    const GlobalPermissions personal = GlobalPermissions::Builder()
                                           .canChangePassword(PermissionState::Denied)
                                           .canCreatePrivateRoom(PermissionState::Granted)
                                           .build();
    const auto set = call<SetPersonalGlobalPermissionsResponse>(root, SetPersonalGlobalPermissionsRequest(21, m_bob, personal));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->error().errorCode(), 0) << errorOf(set).toStdString();
    const User bob = storedUser(m_bob);
    EXPECT_EQ(bob.properties().personalGlobalPermissions(), personal);
    // The nickname sits in the same properties object as the permissions, so writing back a
    // freshly built object instead of an edited copy would lose it.
    EXPECT_EQ(bob.properties().nickname(), QStringLiteral("bobby"));
    EXPECT_EQ(bob.userName(), QStringLiteral("bob"));
}

} // namespace
