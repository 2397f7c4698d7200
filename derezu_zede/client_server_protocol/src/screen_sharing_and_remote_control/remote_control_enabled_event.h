#pragma once

#include "flat_set.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells who may control the allower's shared screen in the room; an empty set withdraws the grant.
class RemoteControlEnabledEvent : public NetworkMessage
{
#define RemoteControlEnabledEvent_FIELDS(F)                                                                            \
    F(qint64, allowerUserId, {-1}, Value)                                                                              \
    F(qint64, roomId, {-1}, Value)                                                                                     \
    F(FlatSet<qint64>, enabledUserIds, {}, Value, Required, EnabledUserIdsWire)
    TESMAR_EVENT_FIELDS(RemoteControlEnabledEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(RemoteControlEnabledEvent)

} // namespace client_server_protocol
