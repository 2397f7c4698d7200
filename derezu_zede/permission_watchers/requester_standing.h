#pragma once

// The two questions most decisions start from, asked the one way every caller asks them: whether a user is a
// member of a room, and whether he is an administrator who may act as one now. Main thread only, like the engine.

#include <QtGlobal>

class Engine;
class User;

namespace RequesterStanding {

// Whether the membership exists; the user and the room need not be checked first.
bool isRoomMember(Engine *engine, qint64 userId, qint64 roomId);
// An existing, Active user with the administrator flag: a suspended administrator, or one whose deletion runs, is
// none.
bool isActiveAdmin(Engine *engine, qint64 userId);
// The same for a user already read.
bool isActiveAdmin(const User &user);

} // namespace RequesterStanding
