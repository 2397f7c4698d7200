#pragma once

#include "network_message.h"
#include "network_message_class.h"

#include <QByteArray>

namespace client_server_protocol {

// A frame of a shared screen for a viewer in the room.
class ScreenVideoFrameEvent : public NetworkMessage
{
#define ScreenVideoFrameEvent_FIELDS(F)                                                                                \
    F(qint64, roomId, {}, "m_roomId")                                                                                  \
    F(qint64, screenPublisherUserId, {}, "m_screenPublisherUserId")                                                    \
    F(QByteArray, screenVideoFrameData, {}, "m_screenVideoFrameData.length()")
    TESMAR_EVENT_FIELDS(ScreenVideoFrameEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(ScreenVideoFrameEvent)

} // namespace client_server_protocol
