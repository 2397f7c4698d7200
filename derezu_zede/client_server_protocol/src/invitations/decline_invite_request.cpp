/*
 * Builds the codecs for declining an invitation and for the answer to it.
 */
#include "decline_invite_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(DeclineInviteRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(DeclineInviteResponse)

} // namespace client_server_protocol
