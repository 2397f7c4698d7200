#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Asks, before login, whether a user name can still be taken.
class IsUserNameAvailableRequest : public Request
{
#define IsUserNameAvailableRequest_FIELDS(F) F(QString, userName, {}, Value)
    TESMAR_REQUEST_FIELDS(IsUserNameAvailableRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(IsUserNameAvailableRequest)

} // namespace client_server_protocol
