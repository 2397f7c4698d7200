#include "update_attachment_state_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// A state number outside AttachmentState refuses the request: it must not turn into Initial.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(UpdateAttachmentStateRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UpdateAttachmentStateResponse)

} // namespace client_server_protocol
