#include "send_screen_video_frame_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SendScreenVideoFrameRequest::SendScreenVideoFrameRequest()
    : Request(NetworkMessageType::SendScreenVideoFrameRequest)
{
}

SendScreenVideoFrameRequest::SendScreenVideoFrameRequest(quint32 requestId, qint64 roomId,
                                                         const QByteArray &screenVideoFrameData)
    : Request(NetworkMessageType::SendScreenVideoFrameRequest, requestId)
    , m_roomId(roomId)
    , m_screenVideoFrameData(screenVideoFrameData)
{
}

auto SendScreenVideoFrameRequest::wireFields()
{
    return messageFields(
        field<"m_roomId">(&SendScreenVideoFrameRequest::m_roomId),
        field<"m_screenVideoFrameData.length()">(&SendScreenVideoFrameRequest::m_screenVideoFrameData));
}

TESMAR_MESSAGE_CODEC(SendScreenVideoFrameRequest)

SendScreenVideoFrameResponse::SendScreenVideoFrameResponse()
    : Response(NetworkMessageType::SendScreenVideoFrameResponse)
{
}

SendScreenVideoFrameResponse::SendScreenVideoFrameResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SendScreenVideoFrameResponse, requestId, error)
{
}

auto SendScreenVideoFrameResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SendScreenVideoFrameResponse)

} // namespace client_server_protocol
