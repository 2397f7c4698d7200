/*
 * Declares the event that brings one frame of a shared screen to a viewer, together with the room
 * and publisher it belongs to.
 */
#pragma once

#include "network_message.h"
#include "network_message_class.h"

#include <QByteArray>

namespace client_server_protocol {

// A frame of a shared screen for a viewer in the room.
class ScreenVideoFrameEvent : public NetworkMessage
{
// The ids default to 0 here, while SendScreenVideoFrameRequest starts its roomId at -1, so -1 does
// not mark an unset id in this event.
#define ScreenVideoFrameEvent_FIELDS(F)                                                                                \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, screenPublisherUserId, {}, Value)                                                                        \
    F(QByteArray, screenVideoFrameData, {}, Length)
    TESMAR_EVENT_FIELDS(ScreenVideoFrameEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(ScreenVideoFrameEvent)

} // namespace client_server_protocol
