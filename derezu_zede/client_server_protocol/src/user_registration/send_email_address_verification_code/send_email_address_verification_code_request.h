#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Asks, before login, for a verification code mailed to an address; the server keeps the code for the user name.
class SendEmailAddressVerificationCodeRequest : public Request
{
#define SendEmailAddressVerificationCodeRequest_FIELDS(F)                                                              \
    F(QString, userName, {}, Value)                                                                                    \
    F(QString, emailAddress, {}, Value)
    TESMAR_REQUEST_FIELDS(SendEmailAddressVerificationCodeRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SendEmailAddressVerificationCodeRequest)

} // namespace client_server_protocol
