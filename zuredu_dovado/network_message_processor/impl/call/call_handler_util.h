#pragma once

// What the call and media handlers share: membership tests, made where a relay must not reach or be steered by
// users outside a room.

#include "flat_set.h"

#include <QtGlobal>

class Engine;

namespace network_message_processor_impl {

class CallHandlerUtil
{
public:
    static bool isRoomMember(Engine *engine, qint64 userId, qint64 roomId);
    // The ids of the set that are members of the room, ascending.
    static FlatSet<qint64> roomMembersAmong(Engine *engine, qint64 roomId, const FlatSet<qint64> &userIds);
};

} // namespace network_message_processor_impl
