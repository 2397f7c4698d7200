/*
 * Builds the codecs for sending an invitation and for the answer to it.
 */
#include "send_invite_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendInviteRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendInviteResponse)

} // namespace client_server_protocol
