#pragma once

// What the call and media handlers share: the members among a set of users, where a relay must not reach users
// outside a room.

#include "flat_set.h"

#include <QtGlobal>

class Engine;

namespace network_message_processor_impl {

class CallHandlerUtil
{
public:
    // The ids of the set that are members of the room, ascending.
    static FlatSet<qint64> roomMembersAmong(Engine *engine, qint64 roomId, const FlatSet<qint64> &userIds);
};

} // namespace network_message_processor_impl
