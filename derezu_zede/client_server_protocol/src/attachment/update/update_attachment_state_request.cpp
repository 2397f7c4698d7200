#include "update_attachment_state_request.h"

#include "message_fields.h"

namespace client_server_protocol {

UpdateAttachmentStateRequest::UpdateAttachmentStateRequest()
    : Request(NetworkMessageType::UpdateAttachmentStateRequest)
{
}

UpdateAttachmentStateRequest::UpdateAttachmentStateRequest(quint32 requestId, qint64 attachmentId,
                                                           AttachmentState attachmentState)
    : Request(NetworkMessageType::UpdateAttachmentStateRequest, requestId)
    , m_attachmentId(attachmentId)
    , m_attachmentState(attachmentState)
{
}

auto UpdateAttachmentStateRequest::wireFields()
{
    // A state number outside AttachmentState refuses the request: it must not turn into Initial.
    return messageFields(field<"m_attachmentId">(&UpdateAttachmentStateRequest::m_attachmentId),
                         field<"m_attachmentState.name()">(&UpdateAttachmentStateRequest::m_attachmentState));
}

TESMAR_MESSAGE_CODEC(UpdateAttachmentStateRequest)

UpdateAttachmentStateResponse::UpdateAttachmentStateResponse()
    : Response(NetworkMessageType::UpdateAttachmentStateResponse)
{
}

UpdateAttachmentStateResponse::UpdateAttachmentStateResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::UpdateAttachmentStateResponse, requestId, error)
{
}

auto UpdateAttachmentStateResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(UpdateAttachmentStateResponse)

} // namespace client_server_protocol
