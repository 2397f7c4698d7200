#include "transmit_svc_video_frame_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TransmitSvcVideoFrameResponse::TransmitSvcVideoFrameResponse()
    : Response(NetworkMessageType::TransmitSvcVideoFrameResponse)
{
}

TransmitSvcVideoFrameResponse::TransmitSvcVideoFrameResponse(quint32 requestId, qint64 serverUtcTimestampInMillis)
    : Response(NetworkMessageType::TransmitSvcVideoFrameResponse, requestId, ResponseError())
    , m_serverUtcTimestampInMillis(serverUtcTimestampInMillis)
{
}

auto TransmitSvcVideoFrameResponse::wireFields()
{
    return messageFields(
        WithoutErrorSlot(),
        field<"m_serverUtcTimestampInMillis">(&TransmitSvcVideoFrameResponse::m_serverUtcTimestampInMillis));
}

TESMAR_MESSAGE_CODEC(TransmitSvcVideoFrameResponse)

} // namespace client_server_protocol
