#pragma once

#include "network_message_class.h"
#include "request.h"
#include "tesmar_video_frame.h"

namespace client_server_protocol {

// A single-stream camera frame from the streaming client, for the sessions that watch its camera.
class TransmitVideoFrameRequest : public Request
{
#define TransmitVideoFrameRequest_FIELDS(F)                                                                            \
    F(TesmarVideoFrame, videoFrame, {}, Text, Required, SerializedWire<TesmarVideoFrame, TesmarVideoFrameSerializer>)
    TESMAR_REQUEST_FIELDS(TransmitVideoFrameRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(TransmitVideoFrameRequest)

} // namespace client_server_protocol
