/*
 * Builds the answer to a code check and lists its one wire field by hand.
 */
#include "check_email_address_verification_code_response.h"

#include "message_fields.h"

namespace client_server_protocol {

CheckEmailAddressVerificationCodeResponse::CheckEmailAddressVerificationCodeResponse()
    : Response(NetworkMessageType::CheckEmailAddressVerificationCodeResponse)
{
}

// The base class takes an error, so an empty one is passed; it is not sent.
CheckEmailAddressVerificationCodeResponse::CheckEmailAddressVerificationCodeResponse(quint32 requestId,
                                                                                     bool isVerificationCodeValid)
    : Response(NetworkMessageType::CheckEmailAddressVerificationCodeResponse, requestId, ResponseError())
    , m_isVerificationCodeValid(isVerificationCodeValid)
{
}

// The return type is deduced, so this definition has to stand ahead of the codec macro and any
// other use.
auto CheckEmailAddressVerificationCodeResponse::wireFields()
{
    return messageFields(
        WithoutErrorSlot(),
        field<"m_isVerificationCodeValid">(&CheckEmailAddressVerificationCodeResponse::m_isVerificationCodeValid));
}

TESMAR_MESSAGE_CODEC(CheckEmailAddressVerificationCodeResponse)

} // namespace client_server_protocol
