/*
 * Builds the codecs for accepting an invitation and for the answer to it.
 */
#include "accept_invite_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AcceptInviteRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AcceptInviteResponse)

} // namespace client_server_protocol
