#include "move_attachment_to_another_text_message_request.h"

#include "message_fields.h"

namespace client_server_protocol {

MoveAttachmentToAnotherTextMessageRequest::MoveAttachmentToAnotherTextMessageRequest()
    : Request(NetworkMessageType::MoveAttachmentToAnotherTextMessageRequest)
{
}

MoveAttachmentToAnotherTextMessageRequest::MoveAttachmentToAnotherTextMessageRequest(quint32 requestId,
                                                                                     qint64 attachmentIdToBeMoved,
                                                                                     qint64 textMessageIdToMoveInto)
    : Request(NetworkMessageType::MoveAttachmentToAnotherTextMessageRequest, requestId)
    , m_attachmentIdToBeMoved(attachmentIdToBeMoved)
    , m_textMessageIdToMoveInto(textMessageIdToMoveInto)
{
}

auto MoveAttachmentToAnotherTextMessageRequest::wireFields()
{
    // The text names the attachment and the text message, not the request id.
    return messageFields(
        MessageForm{.requestIdLabel = nullptr},
        field<"m_attachmentIdToBeMoved">(&MoveAttachmentToAnotherTextMessageRequest::m_attachmentIdToBeMoved),
        field<"m_textMessageIdToMoveInto">(&MoveAttachmentToAnotherTextMessageRequest::m_textMessageIdToMoveInto));
}

TESMAR_MESSAGE_CODEC(MoveAttachmentToAnotherTextMessageRequest)

MoveAttachmentToAnotherTextMessageResponse::MoveAttachmentToAnotherTextMessageResponse()
    : Response(NetworkMessageType::MoveAttachmentToAnotherTextMessageResponse)
{
}

MoveAttachmentToAnotherTextMessageResponse::MoveAttachmentToAnotherTextMessageResponse(quint32 requestId,
                                                                                       const ResponseError &error)
    : Response(NetworkMessageType::MoveAttachmentToAnotherTextMessageResponse, requestId, error)
{
}

auto MoveAttachmentToAnotherTextMessageResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(MoveAttachmentToAnotherTextMessageResponse)

} // namespace client_server_protocol
