#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Whether the client is idle; the presence of its user takes it into account.
class SetIdleStateRequest : public Request
{
#define SetIdleStateRequest_FIELDS(F) F(bool, isIdleState, {}, Value)
    TESMAR_REQUEST_FIELDS(SetIdleStateRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIdleStateRequest)
TESMAR_ERROR_RESPONSE(SetIdleStateRequest, SetIdleStateResponse)

class SetIdleStateResponse : public Response
{
#define SetIdleStateResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetIdleStateResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIdleStateResponse)

} // namespace client_server_protocol
