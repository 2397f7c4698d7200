/*
 * Declares the request that carries one chosen status and the response that answers it, each built
 * from its own field list macro.
 */
#pragma once

#include "network_message_class.h"
#include "presence_status.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// The presence status the user has chosen.
class SetPresenceStatusRequest : public Request
{
// The field starts as Undefined, so a default constructed request names no chosen status.
#define SetPresenceStatusRequest_FIELDS(F) F(PresenceStatus, presenceStatus, {PresenceStatus::Undefined}, Name)
    TESMAR_REQUEST_FIELDS(SetPresenceStatusRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPresenceStatusRequest)
TESMAR_ERROR_RESPONSE(SetPresenceStatusRequest, SetPresenceStatusResponse)

class SetPresenceStatusResponse : public Response
{
// The empty list means the response adds no fields to its base.
#define SetPresenceStatusResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetPresenceStatusResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPresenceStatusResponse)

} // namespace client_server_protocol
