#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "tesmar_video_frame.h"

namespace client_server_protocol {

// A single-stream camera frame for one watching session, as its sender encoded it.
class VideoFrameEvent : public NetworkMessage
{
#define VideoFrameEvent_FIELDS(F)                                                                                      \
    F(qint64, senderUserId, {}, Value)                                                                                 \
    F(TesmarVideoFrame, videoFrame, {}, Text, Required, SerializedWire<TesmarVideoFrame, TesmarVideoFrameSerializer>)
    TESMAR_EVENT_FIELDS(VideoFrameEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(VideoFrameEvent)

} // namespace client_server_protocol
