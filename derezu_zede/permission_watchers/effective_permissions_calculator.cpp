/*
 * Turns the server's basic sets, a room's restrictions and personal permissions into settled sets.
 * The calculate functions take ids and go through EffectivePermissionsCache, which on a miss loads
 * the rows and calls the derive functions. Those work on the values they are given, so whoever
 * keeps a result must drop it when an input changes. Non-administrators' sets pass through
 * inheritedAsDenied() before one denial is allowed to cause others.
 */
#include "effective_permissions_calculator.h"

#include "effective_permissions_cache.h"
#include "permission_resolvers.h"
#include "room.h"
#include "user.h"
#include "user_to_room_relation.h"

namespace EffectivePermissionsCalculator {

namespace {

const PermissionState kDenied(PermissionState::Denied);
const PermissionState kInherited(PermissionState::Inherited);

bool isDenied(const PermissionState &state)
{
    return state == kDenied;
}

// Starts from a copy of the set, so fields that are Granted or Denied keep their state and just
// the Inherited ones change.
template <typename Permissions>
Permissions inheritedAsDenied(const Permissions &permissions)
{
    typename Permissions::Builder builder(permissions);
#define TESMAR_INHERITED_AS_DENIED(field, key)                                                                         \
    if (permissions.field() == kInherited)                                                                             \
        builder.field(kDenied);
    // The two field lists name getters that exist on one type each; the branch not taken is never
    // instantiated, so it need not compile for the other type.
    if constexpr (std::is_same_v<Permissions, GlobalPermissions>) {
        TESMAR_GLOBAL_PERMISSIONS_FIELDS(TESMAR_INHERITED_AS_DENIED)
    } else {
        TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_INHERITED_AS_DENIED)
    }
#undef TESMAR_INHERITED_AS_DENIED
    return builder.build();
}

} // namespace

GlobalPermissions calculateGlobalPermissions(qint64 userId, Engine *engine)
{
    return EffectivePermissionsCache::instance(engine)->globalPermissions(userId);
}

RoomPermissions calculateRoomPermissions(qint64 userId, qint64 roomId, Engine *engine)
{
    return EffectivePermissionsCache::instance(engine)->roomPermissions(userId, roomId);
}

RoomPermissions finalizeRoomPermissions(const RoomPermissions &permissions)
{
    // Inherited must become Denied first, since the tests below look for Denied alone.
    RoomPermissions settled = inheritedAsDenied(permissions);
    RoomPermissions::Builder builder(settled);
    // Each test sees the denials of the ones before it.
    if (isDenied(settled.canSendTextMessagesInMainThread())) {
        builder.canEditOrDeleteOwnTextMessagesInMainThread(kDenied)
            .canAttachOrDeleteFilesInOwnTextMessagesInMainThread(kDenied)
            .canSendFilesIntoRoomInMainThread(kDenied)
            .canCreateIssues(kDenied)
            .canCreateMeetings(kDenied);
        settled = builder.build();
    }
    // Example: sending Granted and editing Denied in the main thread denies attaching to one's own
    // messages, while sending files into the room keeps its state.
    if (isDenied(settled.canEditOrDeleteOwnTextMessagesInMainThread())) {
        builder.canAttachOrDeleteFilesInOwnTextMessagesInMainThread(kDenied);
        settled = builder.build();
    }
    // Discussions have their own chain; a denial in the main thread does not reach them, nor the
    // other way round.
    if (isDenied(settled.canSendTextMessagesInDiscussion())) {
        builder.canEditOrDeleteOwnTextMessagesInDiscussion(kDenied)
            .canAttachOrDeleteFilesInOwnTextMessagesInDiscussion(kDenied)
            .canSendFilesIntoRoomInDiscussion(kDenied);
        settled = builder.build();
    }
    if (isDenied(settled.canEditOrDeleteOwnTextMessagesInDiscussion())) {
        builder.canAttachOrDeleteFilesInOwnTextMessagesInDiscussion(kDenied);
        settled = builder.build();
    }
    if (isDenied(settled.canUseIntercom())) {
        builder.canIntercomListen(kDenied)
            .canIntercomTalk(kDenied)
            .canIntercomWatchVideo(kDenied)
            .canIntercomStreamVideo(kDenied)
            .canRecordMeetings(kDenied);
        settled = builder.build();
    }
    return settled;
}

GlobalPermissions deriveGlobalPermissions(const User &user, const GlobalPermissions &basicGlobalPermissions)
{
    // The status is tested before the administrator flag, so an administrator who is not Active
    // gets nothing.
    if (user.isNull() || user.status() != UserStatus::Active)
        return GlobalPermissions::allDenied();
    if (user.isAdmin())
        return GlobalPermissions::allGranted();

    GlobalPermissionsResolver resolver;
    resolver.add(basicGlobalPermissions);
    resolver.add(user.properties().personalGlobalPermissions());
    // Settled before the password test, so a canChangePassword that is still Inherited counts as
    // Denied and takes the token renewal with it, even if that was Granted.
    GlobalPermissions settled = inheritedAsDenied(resolver.resolve());
    // Renewing a web API token is a way of changing one's credentials.
    if (isDenied(settled.canChangePassword()))
        settled = GlobalPermissions::Builder(settled).canRenewWebApiAccessToken(kDenied).build();
    return settled;
}

RoomPermissions deriveRoomPermissions(const User &user, const Room &room, const UserToRoomRelation &relation,
                                      const RoomPermissions &basicPublicRoomPermissions,
                                      const RoomPermissions &basicPrivateRoomPermissions)
{
    // The membership is required before the administrator flag counts: an administrator outside
    // the room is denied everything in it.
    if (user.isNull() || user.status() != UserStatus::Active || room.isNull() || relation.isNull())
        return RoomPermissions::allDenied();
    if (user.isAdmin())
        return RoomPermissions::allGranted();
    // A private chat has no restrictions of its own and no personal permissions.
    if (room.roomType() == RoomType::Private)
        return finalizeRoomPermissions(basicPrivateRoomPermissions);

    RoomPermissionsResolver resolver;
    resolver.add(basicPublicRoomPermissions, false);
    // A moderator answers only to the server's basic set.
    if (!relation.properties().isModerator()) {
        // A moderator skips both sets, so a room restriction or a personal denial has no effect on
        // him, but the server's basic denials still do.
        resolver.add(room.properties().specificRoomPermissions(), true);
        resolver.add(relation.properties().personalRoomPermissions(), false);
    }
    // The dependent denials are applied to the combined result, so a denial from any of the added
    // sets that survives resolve() also reaches the permissions that rest on it.
    return finalizeRoomPermissions(resolver.resolve());
}

} // namespace EffectivePermissionsCalculator
