#include "key_frame_for_screen_sharing_required_request.h"

#include "message_fields.h"

namespace client_server_protocol {

KeyFrameForScreenSharingRequiredRequest::KeyFrameForScreenSharingRequiredRequest()
    : Request(NetworkMessageType::KeyFrameForScreenSharingRequiredRequest)
{
}

KeyFrameForScreenSharingRequiredRequest::KeyFrameForScreenSharingRequiredRequest(quint32 requestId, qint64 roomId,
                                                                                 qint64 screenPublisherUserId)
    : Request(NetworkMessageType::KeyFrameForScreenSharingRequiredRequest, requestId)
    , m_roomId(roomId)
    , m_screenPublisherUserId(screenPublisherUserId)
{
}

auto KeyFrameForScreenSharingRequiredRequest::wireFields()
{
    return messageFields(
        field<"m_roomId">(&KeyFrameForScreenSharingRequiredRequest::m_roomId),
        field<"m_screenPublisherUserId">(&KeyFrameForScreenSharingRequiredRequest::m_screenPublisherUserId));
}

TESMAR_MESSAGE_CODEC(KeyFrameForScreenSharingRequiredRequest)

KeyFrameForScreenSharingRequiredResponse::KeyFrameForScreenSharingRequiredResponse()
    : Response(NetworkMessageType::KeyFrameForScreenSharingRequiredResponse)
{
}

KeyFrameForScreenSharingRequiredResponse::KeyFrameForScreenSharingRequiredResponse(quint32 requestId,
                                                                                   const ResponseError &error)
    : Response(NetworkMessageType::KeyFrameForScreenSharingRequiredResponse, requestId, error)
{
}

auto KeyFrameForScreenSharingRequiredResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(KeyFrameForScreenSharingRequiredResponse)

} // namespace client_server_protocol
