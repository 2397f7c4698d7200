#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// A nudge of a room's member by another member.
class NudgeEvent : public NetworkMessage
{
#define NudgeEvent_FIELDS(F)                                                                                           \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, senderUserId, {}, Value)
    TESMAR_EVENT_FIELDS(NudgeEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(NudgeEvent)

} // namespace client_server_protocol
