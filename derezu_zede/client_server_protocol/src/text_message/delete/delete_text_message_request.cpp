/*
 * Defines the codecs of the deletion request and its confirmation; the request's text names no
 * request id.
 */
#include "delete_text_message_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(DeleteTextMessageRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(DeleteTextMessageResponse)

} // namespace client_server_protocol
