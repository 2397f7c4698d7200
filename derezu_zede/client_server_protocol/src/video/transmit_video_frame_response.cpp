#include "transmit_video_frame_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TransmitVideoFrameResponse::TransmitVideoFrameResponse()
    : Response(NetworkMessageType::TransmitVideoFrameResponse)
{
}

TransmitVideoFrameResponse::TransmitVideoFrameResponse(quint32 requestId)
    : Response(NetworkMessageType::TransmitVideoFrameResponse, requestId, ResponseError())
{
}

auto TransmitVideoFrameResponse::wireFields()
{
    return messageFields(WithoutErrorSlot());
}

TESMAR_MESSAGE_CODEC(TransmitVideoFrameResponse)

} // namespace client_server_protocol
