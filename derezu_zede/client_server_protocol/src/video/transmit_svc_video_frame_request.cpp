#include "transmit_svc_video_frame_request.h"

#include "message_fields.h"
#include "svc_video_frame_serializer.h"

using client_server_protocol_impl::SvcVideoFrameSerializer;

namespace client_server_protocol {

TransmitSvcVideoFrameRequest::TransmitSvcVideoFrameRequest()
    : Request(NetworkMessageType::TransmitSvcVideoFrameRequest)
{
}

TransmitSvcVideoFrameRequest::TransmitSvcVideoFrameRequest(quint32 requestId, const SvcVideoFrame &svcVideoFrame)
    : Request(NetworkMessageType::TransmitSvcVideoFrameRequest, requestId)
    , m_svcVideoFrame(svcVideoFrame)
{
}

auto TransmitSvcVideoFrameRequest::wireFields()
{
    return messageFields(field<"m_svcVideoFrame.toString()", SerializedWire<SvcVideoFrame, SvcVideoFrameSerializer>>(
        &TransmitSvcVideoFrameRequest::m_svcVideoFrame));
}

TESMAR_MESSAGE_CODEC(TransmitSvcVideoFrameRequest)

} // namespace client_server_protocol
