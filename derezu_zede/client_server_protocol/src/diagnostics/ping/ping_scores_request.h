#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the ping scores of the connected sessions of the users who share a room with the requester.
class PingScoresRequest : public Request
{
#define PingScoresRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(PingScoresRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(PingScoresRequest)

} // namespace client_server_protocol
