#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells a room that a user stopped sharing the screen.
class ScreenSharingFinishedEvent : public NetworkMessage
{
#define ScreenSharingFinishedEvent_FIELDS(F)                                                                           \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, screenPublisherUserId, {}, Value)
    TESMAR_EVENT_FIELDS(ScreenSharingFinishedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(ScreenSharingFinishedEvent)

} // namespace client_server_protocol
