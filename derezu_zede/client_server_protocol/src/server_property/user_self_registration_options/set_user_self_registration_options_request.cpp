/*
 * Defines the codecs of the replacing request and its confirmation; the request's text has no null
 * label.
 */
#include "set_user_self_registration_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserSelfRegistrationOptionsRequest, MessageForm{.nullLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserSelfRegistrationOptionsResponse)

} // namespace client_server_protocol
