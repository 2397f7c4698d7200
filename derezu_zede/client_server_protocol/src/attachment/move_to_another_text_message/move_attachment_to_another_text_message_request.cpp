#include "move_attachment_to_another_text_message_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto MoveAttachmentToAnotherTextMessageRequest::wireFields()
{
    // The text names the attachment and the text message, not the request id.
    return messageFields(
        MessageForm{.requestIdLabel = nullptr},
        field<"m_attachmentIdToBeMoved">(&MoveAttachmentToAnotherTextMessageRequest::m_attachmentIdToBeMoved),
        field<"m_textMessageIdToMoveInto">(&MoveAttachmentToAnotherTextMessageRequest::m_textMessageIdToMoveInto));
}

TESMAR_MESSAGE_CODEC(MoveAttachmentToAnotherTextMessageRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(MoveAttachmentToAnotherTextMessageResponse)

} // namespace client_server_protocol
