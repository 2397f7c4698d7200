#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Whether the server holds the checked code for the user name and address. Carries no error on the wire.
class CheckEmailAddressVerificationCodeResponse : public Response
{
#define CheckEmailAddressVerificationCodeResponse_FIELDS(F) F(bool, isVerificationCodeValid, {}, Value)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(CheckEmailAddressVerificationCodeResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(CheckEmailAddressVerificationCodeResponse)

} // namespace client_server_protocol
