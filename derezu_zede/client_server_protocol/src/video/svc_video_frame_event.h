#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "svc_video_frame.h"

namespace client_server_protocol {

// A scalable camera frame for one watching session, cut to the layers its quality level takes; the id is
// what the receiver confirms.
class SvcVideoFrameEvent : public NetworkMessage
{
#define SvcVideoFrameEvent_FIELDS(F)                                                                                   \
    F(qint64, svcVideoFrameEventId, {}, Value)                                                                         \
    F(qint64, senderUserId, {}, Value)                                                                                 \
    F(SvcVideoFrame, svcVideoFrame, {}, Text, Required, SerializedWire<SvcVideoFrame, SvcVideoFrameSerializer>)
    TESMAR_EVENT_FIELDS(SvcVideoFrameEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(SvcVideoFrameEvent)

} // namespace client_server_protocol
