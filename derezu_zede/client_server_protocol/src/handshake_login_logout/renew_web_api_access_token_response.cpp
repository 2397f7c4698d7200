#include "renew_web_api_access_token_response.h"

#include "message_fields.h"

namespace client_server_protocol {

// The token is a credential: printed by its size only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(RenewWebApiAccessTokenResponse, WithoutErrorSlot())

} // namespace client_server_protocol
