#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for a new web API access token for a user, valid until the given time.
class RenewWebApiAccessTokenRequest : public Request
{
#define RenewWebApiAccessTokenRequest_FIELDS(F)                                                                        \
    F(qint64, targetUserId, {}, Value)                                                                                 \
    F(qint64, expireUtcInMillis, {}, Value)
    TESMAR_REQUEST_FIELDS(RenewWebApiAccessTokenRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(RenewWebApiAccessTokenRequest)

} // namespace client_server_protocol
