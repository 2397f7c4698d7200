#pragma once

#include "network_message_class.h"
#include "request.h"
#include "svc_video_frame.h"

namespace client_server_protocol {

// A scalable camera frame from the streaming client, for the sessions that watch its camera.
class TransmitSvcVideoFrameRequest : public Request
{
#define TransmitSvcVideoFrameRequest_FIELDS(F)                                                                         \
    F(SvcVideoFrame, svcVideoFrame, {}, Text, Required, SerializedWire<SvcVideoFrame, SvcVideoFrameSerializer>)
    TESMAR_REQUEST_FIELDS(TransmitSvcVideoFrameRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(TransmitSvcVideoFrameRequest)

} // namespace client_server_protocol
