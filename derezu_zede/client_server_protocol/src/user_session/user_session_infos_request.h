#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the sessions of a user; request handling decides whose sessions the requester may see.
class UserSessionInfosRequest : public Request
{
#define UserSessionInfosRequest_FIELDS(F) F(qint64, userId, {}, Value)
    TESMAR_REQUEST_FIELDS(UserSessionInfosRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSessionInfosRequest)

} // namespace client_server_protocol
