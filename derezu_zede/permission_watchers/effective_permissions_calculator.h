#pragma once

// The one set of permissions that applies to a user, globally or in one room, settled from its layers: the
// server's basic sets, a public room's own restrictions and the user's personal sets. Every value of a result
// is Granted or Denied. Missing or unusable data (no such user, a user who is not Active, no such room, no
// membership) gives the all-Denied set; an administrator gets every permission, but only in his own rooms.
//
// calculateGlobalPermissions and calculateRoomPermissions answer from the engine's EffectivePermissionsCache,
// which derives each answer once; the derive functions are the rules themselves, over data already read.

#include "global_permissions.h"
#include "room_permissions.h"

#include <QtGlobal>

class Engine;
class Room;
class User;
class UserToRoomRelation;

namespace EffectivePermissionsCalculator {

GlobalPermissions calculateGlobalPermissions(qint64 userId, Engine *engine);
RoomPermissions calculateRoomPermissions(qint64 userId, qint64 roomId, Engine *engine);

// Inherited becomes Denied; then a denied permission denies the ones that depend on it (sending in a thread
// before editing, attaching and sending files there, creating issues and meetings; the intercom before its
// parts and recording meetings). Never grants.
RoomPermissions finalizeRoomPermissions(const RoomPermissions &permissions);

// The rules over data already read; a null user gives all Denied.
GlobalPermissions deriveGlobalPermissions(const User &user, const GlobalPermissions &basicGlobalPermissions);
// A null user, room or membership gives all Denied. Only the basic set of the room's type is used.
RoomPermissions deriveRoomPermissions(const User &user, const Room &room, const UserToRoomRelation &relation,
                                      const RoomPermissions &basicPublicRoomPermissions,
                                      const RoomPermissions &basicPrivateRoomPermissions);

} // namespace EffectivePermissionsCalculator
