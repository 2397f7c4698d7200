#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Changes an account's password; both passwords travel in clear text and print by their length only.
// Request handling checks the current one unless the requester is an administrator.
class SetUserPasswordRequest : public Request
{
#define SetUserPasswordRequest_FIELDS(F)                                                                               \
    F(qint64, userId, {}, Value)                                                                                       \
    F(QString, currentPassword, {}, Length)                                                                            \
    F(QString, newPassword, {}, Length)
    TESMAR_REQUEST_FIELDS(SetUserPasswordRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPasswordRequest)

} // namespace client_server_protocol
