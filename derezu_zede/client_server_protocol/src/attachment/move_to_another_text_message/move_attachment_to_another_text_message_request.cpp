#include "move_attachment_to_another_text_message_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The text names the attachment and the text message, not the request id.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(MoveAttachmentToAnotherTextMessageRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(MoveAttachmentToAnotherTextMessageResponse)

} // namespace client_server_protocol
