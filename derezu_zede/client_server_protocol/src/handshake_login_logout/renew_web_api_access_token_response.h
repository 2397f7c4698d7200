#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// The new web API access token; empty when none was issued (there is no error slot).
class RenewWebApiAccessTokenResponse : public Response
{
#define RenewWebApiAccessTokenResponse_FIELDS(F) F(QByteArray, webApiAccessToken, {}, Size)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(RenewWebApiAccessTokenResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(RenewWebApiAccessTokenResponse)

} // namespace client_server_protocol
