#pragma once

#include "network_message_class.h"
#include "request.h"
#include "user_properties.h"

#include <QString>

namespace client_server_protocol {

// A new account: login name, password in clear text (hashed by request handling) and profile.
class CreateUserRequest : public Request
{
#define CreateUserRequest_FIELDS(F)                                                                                    \
    F(QString, userName, {}, Value)                                                                                    \
    F(QString, password, {}, Length)                                                                                   \
    F(UserProperties, userProperties, {}, Value, Required, OptionalProfileWire)
    TESMAR_REQUEST_FIELDS(CreateUserRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateUserRequest)

} // namespace client_server_protocol
