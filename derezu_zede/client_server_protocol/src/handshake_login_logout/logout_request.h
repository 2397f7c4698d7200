#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Ends the user session of the connection.
class LogoutRequest : public Request
{
#define LogoutRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(LogoutRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(LogoutRequest)
TESMAR_ERROR_RESPONSE(LogoutRequest, LogoutResponse)

// Confirms a logout; an error only when the request was refused.
class LogoutResponse : public Response
{
#define LogoutResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(LogoutResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(LogoutResponse)

} // namespace client_server_protocol
