/*
 * Checks how layers of permissions are combined into one result. Layers are added in order, for
 * rooms with a flag that marks a layer as restrictive, and resolve() then gives the effective
 * state. For global permissions the last setting that is not inherited wins, while a restrictive
 * room layer also limits what the layers after it can grant. The room resolver applies this to
 * each field on its own, and the single-state resolver is tested directly for the less common
 * layer orders.
 */
#include "permission_resolvers.h"
#include "log_capture.h"
#include "permission_state_names.h"

#include <gtest/gtest.h>

namespace {

// Gives a set with the same state in its fields, so one comparison covers them together. Inherited
// leaves the switch and returns the default set, whose fields are Inherited.
RoomPermissions roomWithAll(const PermissionState &state)
{
    switch (state.value()) {
    case PermissionState::Denied:
        return RoomPermissions::allDenied();
    case PermissionState::Granted:
        return RoomPermissions::allGranted();
    case PermissionState::Inherited:
        break;
    }
    return RoomPermissions();
}

} // namespace

TEST(PermissionResolvers, RoomLayersOfAPublicRoomMember)
{
    // basic (not restrictive), room (restrictive), personal (not restrictive)
    struct Case {
        PermissionState basic, room, personal, expected;
    };
    const Case cases[] = {
        {G, G, I, G}, {G, D, I, D}, {G, D, G, G}, {D, I, G, D}, {D, G, G, D},
        {G, I, D, D}, {I, G, I, I}, {I, D, G, G},
    };
    for (const Case &c : cases) {
        // The order of the add calls is the order of the layers, so swapping them would change the
        // results.
        RoomPermissionsResolver resolver;
        resolver.add(roomWithAll(c.basic), false);
        resolver.add(roomWithAll(c.room), true);
        resolver.add(roomWithAll(c.personal), false);
        EXPECT_EQ(resolver.resolve(), roomWithAll(c.expected))
            << c.basic.name().toStdString() << " " << c.room.name().toStdString() << " "
            << c.personal.name().toStdString();
        // Resolving must not use up or change the layers, so repeated calls agree.
        EXPECT_EQ(resolver.resolve(), resolver.resolve());
    }
}

TEST(PermissionResolvers, CorrectionsOfSingleFields)
{
    PermissionStateResolver single;
    // A restrictive layer that sets nothing gives I, the same as a resolver without layers.
    single.add(I, true);
    EXPECT_EQ(single.resolve(), I);
    EXPECT_EQ(PermissionStateResolver().resolve(), I);

    PermissionStateResolver restrictiveFirst;
    // With no layer before it there is nothing to restrict, so a restrictive G as first layer
    // still grants.
    restrictiveFirst.add(G, true);
    EXPECT_EQ(restrictiveFirst.resolve(), G);

    PermissionStateResolver allRestrictive;
    allRestrictive.add(D, true);
    allRestrictive.add(I, true);
    // Inherited layers, however many follow, do not widen the allowed states beyond the D that was
    // set first.
    EXPECT_EQ(allRestrictive.allowedStates(), QList<PermissionState>{D});
    allRestrictive.add(I, true);
    EXPECT_EQ(allRestrictive.allowedStates(), QList<PermissionState>{D});
    EXPECT_EQ(allRestrictive.resolve(), D);

    // A fourth layer: the combination behind the restrictive third layer spans the first two layers.
    PermissionStateResolver deep;
    // The first two layers combine to G because the later one wins, so the last G may pass. In the
    // reversed case below they combine to D, and the same last G is held back.
    deep.add(D, false);
    deep.add(G, false);
    deep.add(I, true);
    deep.add(G, false);
    EXPECT_EQ(deep.resolve(), G);
    PermissionStateResolver deepDenied;
    deepDenied.add(G, false);
    deepDenied.add(D, false);
    deepDenied.add(I, true);
    deepDenied.add(G, false);
    EXPECT_EQ(deepDenied.resolve(), D);
}

TEST(PermissionResolvers, FieldsAreResolvedIndependently)
{
    RoomPermissionsResolver resolver;
    resolver.add(RoomPermissions::allGranted(), false);
    // The personal layer says nothing about attachments, so the room's D stays. Its own D for
    // nudges applies, and its G for presence statuses changes nothing because basic grants that
    // already.
    resolver.add(RoomPermissions::Builder().canAttachOrDeleteFilesInOwnTextMessagesInMainThread(D).build(), true);
    resolver.add(RoomPermissions::Builder().canSendNudge(D).uiCanSeeUserPresenceStatuses(G).build(), false);
    EXPECT_EQ(resolver.resolve(),
              RoomPermissions::Builder(RoomPermissions::allGranted())
                  .canAttachOrDeleteFilesInOwnTextMessagesInMainThread(D)
                  .canSendNudge(D)
                  .build());
    EXPECT_EQ(RoomPermissionsResolver().resolve(), RoomPermissions());
}

TEST(PermissionResolvers, GlobalLayersKeepTheLastSetting)
{
    LogCapture log;
    GlobalPermissionsResolver basic;
    // Global layers carry no restrictive flag. Fields that the second layer leaves unset are
    // Inherited and keep the G of the first.
    basic.add(GlobalPermissions::allGranted());
    basic.add(GlobalPermissions::Builder()
                  .canCreatePrivateRoom(D)
                  .canSeeOtherUsersPropertiesPersonalDetails(G)
                  .uiCanSeeTaskBoard(D)
                  .build());
    EXPECT_EQ(basic.resolve(),
              GlobalPermissions::Builder(GlobalPermissions::allGranted())
                  .canCreatePrivateRoom(D)
                  .uiCanSeeTaskBoard(D)
                  .build());

    const struct {
        PermissionState first, second, expected;
    } cases[] = {{G, D, D}, {D, I, D}, {D, G, G}, {I, I, I}};
    // Unlike with a restrictive room layer, a later G lifts an earlier D here.
    for (const auto &c : cases) {
        GlobalPermissionsResolver resolver;
        resolver.add(GlobalPermissions::Builder().canRenewWebApiAccessToken(c.first).build());
        resolver.add(GlobalPermissions::Builder().canRenewWebApiAccessToken(c.second).build());
        EXPECT_EQ(resolver.resolve(), GlobalPermissions::Builder().canRenewWebApiAccessToken(c.expected).build());
    }
    EXPECT_EQ(GlobalPermissionsResolver().resolve(), GlobalPermissions());
    EXPECT_TRUE(log.lines().isEmpty());
}
