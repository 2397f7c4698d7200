#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Creates an account before login. The address and the code count only when the server requires verification;
// the address then becomes the account's e-mail address.
class UserSelfRegistrationRequest : public Request
{
#define UserSelfRegistrationRequest_FIELDS(F)                                                                          \
    F(QString, userName, {}, Value)                                                                                    \
    /* In plain text. */                                                                                               \
    F(QString, password, {}, Length)                                                                                   \
    F(QString, emailAddress, {}, Value)                                                                                \
    F(QString, verificationCode, {}, Length)
    TESMAR_REQUEST_FIELDS(UserSelfRegistrationRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationRequest)

} // namespace client_server_protocol
