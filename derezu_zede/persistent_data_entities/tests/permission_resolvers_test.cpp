#include "permission_resolvers.h"
#include "log_capture.h"

#include <gtest/gtest.h>

namespace {

const PermissionState D(PermissionState::Denied);
const PermissionState G(PermissionState::Granted);
const PermissionState I(PermissionState::Inherited);

RoomPermissions roomWithAll(const PermissionState &state)
{
    std::array<PermissionState, RoomPermissions::FieldCount> fields;
    fields.fill(state);
    return RoomPermissions::fromFields(fields);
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
        RoomPermissionsResolver resolver;
        resolver.add(roomWithAll(c.basic), false);
        resolver.add(roomWithAll(c.room), true);
        resolver.add(roomWithAll(c.personal), false);
        EXPECT_EQ(resolver.resolve(), roomWithAll(c.expected))
            << c.basic.name().toStdString() << " " << c.room.name().toStdString() << " "
            << c.personal.name().toStdString();
        EXPECT_EQ(resolver.resolve(), resolver.resolve());
    }
}

TEST(PermissionResolvers, CorrectionsOfSingleFields)
{
    PermissionStateResolver single;
    single.add(I, true);
    EXPECT_EQ(single.resolve(), I);
    EXPECT_EQ(PermissionStateResolver().resolve(), I);

    PermissionStateResolver restrictiveFirst;
    restrictiveFirst.add(G, true);
    EXPECT_EQ(restrictiveFirst.resolve(), G);

    PermissionStateResolver allRestrictive;
    allRestrictive.add(D, true);
    allRestrictive.add(I, true);
    EXPECT_EQ(allRestrictive.allowedStates(), QList<PermissionState>{D});
    allRestrictive.add(I, true);
    EXPECT_EQ(allRestrictive.allowedStates(), QList<PermissionState>{D});
    EXPECT_EQ(allRestrictive.resolve(), D);

    // A fourth layer: the combination behind the restrictive third layer spans the first two layers.
    PermissionStateResolver deep;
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
    std::array<PermissionState, RoomPermissions::FieldCount> roomFields;
    roomFields.fill(I);
    roomFields[4] = D;
    RoomPermissionsResolver resolver;
    resolver.add(RoomPermissions::allGranted(), false);
    resolver.add(RoomPermissions::fromFields(roomFields), true);
    const std::array<PermissionState, RoomPermissions::FieldCount> result = resolver.resolve().fields();
    for (int i = 0; i < RoomPermissions::FieldCount; ++i)
        EXPECT_EQ(result[i], i == 4 ? D : G) << i;
    EXPECT_EQ(RoomPermissionsResolver().resolve(), RoomPermissions());
}

TEST(PermissionResolvers, GlobalLayersKeepTheLastSetting)
{
    LogCapture log;
    GlobalPermissionsResolver basic;
    basic.add(GlobalPermissions::allGranted());
    basic.add(GlobalPermissions(D, I, G, I, D, I, I));
    EXPECT_EQ(basic.resolve(), GlobalPermissions(D, G, G, G, D, G, G));

    const struct {
        PermissionState first, second, expected;
    } cases[] = {{G, D, D}, {D, I, D}, {D, G, G}, {I, I, I}};
    for (const auto &c : cases) {
        GlobalPermissionsResolver resolver;
        resolver.add(GlobalPermissions(c.first, c.first, c.first, c.first, c.first, c.first, c.first));
        resolver.add(GlobalPermissions(c.second, c.second, c.second, c.second, c.second, c.second, c.second));
        EXPECT_EQ(resolver.resolve().canRenewWebApiAccessToken(), c.expected);
    }
    EXPECT_EQ(GlobalPermissionsResolver().resolve(), GlobalPermissions());
    EXPECT_TRUE(log.lines().isEmpty());
}
