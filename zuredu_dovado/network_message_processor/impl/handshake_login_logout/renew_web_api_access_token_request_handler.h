#pragma once

#include "request_handler.h"

#include "renew_web_api_access_token_request.h"

namespace network_message_processor_impl {

// Issues a new web API access token for a user: 16 random bytes, handed out once; the server keeps only their
// SHA-1, in place of the user's previous token.
class RenewWebApiAccessTokenRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::RenewWebApiAccessTokenRequest;

    static constexpr int kTokenSize = 16;

    explicit RenewWebApiAccessTokenRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
