#include "transmit_video_frame_request.h"

#include "message_fields.h"
#include "tesmar_video_frame_serializer.h"

using client_server_protocol_impl::TesmarVideoFrameSerializer;

namespace client_server_protocol {

TransmitVideoFrameRequest::TransmitVideoFrameRequest()
    : Request(NetworkMessageType::TransmitVideoFrameRequest)
{
}

TransmitVideoFrameRequest::TransmitVideoFrameRequest(quint32 requestId, const TesmarVideoFrame &videoFrame)
    : Request(NetworkMessageType::TransmitVideoFrameRequest, requestId)
    , m_videoFrame(videoFrame)
{
}

auto TransmitVideoFrameRequest::wireFields()
{
    return messageFields(field<"m_videoFrame.toString()", SerializedWire<TesmarVideoFrame, TesmarVideoFrameSerializer>>(
        &TransmitVideoFrameRequest::m_videoFrame));
}

TESMAR_MESSAGE_CODEC(TransmitVideoFrameRequest)

} // namespace client_server_protocol
