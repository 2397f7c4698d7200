#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Asks, before login, whether a typed verification code is the one mailed for the user name and address.
// Checking does not use the code up.
class CheckEmailAddressVerificationCodeRequest : public Request
{
#define CheckEmailAddressVerificationCodeRequest_FIELDS(F)                                                             \
    F(QString, userName, {}, Value)                                                                                    \
    F(QString, emailAddress, {}, Value)                                                                                \
    F(QString, verificationCode, {}, Length)
    TESMAR_REQUEST_FIELDS(CheckEmailAddressVerificationCodeRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(CheckEmailAddressVerificationCodeRequest)

} // namespace client_server_protocol
