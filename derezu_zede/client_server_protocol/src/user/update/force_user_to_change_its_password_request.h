#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Replaces an account's password by a temporary one that its user must change at the next login.
class ForceUserToChangeItsPasswordRequest : public Request
{
#define ForceUserToChangeItsPasswordRequest_FIELDS(F) F(qint64, userId, {}, Value)
    TESMAR_REQUEST_FIELDS(ForceUserToChangeItsPasswordRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(ForceUserToChangeItsPasswordRequest)

} // namespace client_server_protocol
