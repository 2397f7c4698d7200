/*
 * Builds the token renewal request's codec: user id first, then expiry time.
 */
#include "renew_web_api_access_token_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RenewWebApiAccessTokenRequest)

} // namespace client_server_protocol
