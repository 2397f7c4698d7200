#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Asks the publisher of a shared screen in the room for a key frame.
class KeyFrameForScreenSharingRequiredEvent : public NetworkMessage
{
#define KeyFrameForScreenSharingRequiredEvent_FIELDS(F) F(qint64, roomId, {-1}, Value)
    TESMAR_EVENT_FIELDS(KeyFrameForScreenSharingRequiredEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(KeyFrameForScreenSharingRequiredEvent)

} // namespace client_server_protocol
