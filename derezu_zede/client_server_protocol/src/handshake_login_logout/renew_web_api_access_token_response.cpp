#include "renew_web_api_access_token_response.h"

#include "message_fields.h"

namespace client_server_protocol {

auto RenewWebApiAccessTokenResponse::wireFields()
{
    // The token is a credential: printed by its size only.
    return messageFields(WithoutErrorSlot(),
                         field<"m_webApiAccessToken.size()">(&RenewWebApiAccessTokenResponse::m_webApiAccessToken));
}

TESMAR_MESSAGE_CODEC(RenewWebApiAccessTokenResponse)

} // namespace client_server_protocol
