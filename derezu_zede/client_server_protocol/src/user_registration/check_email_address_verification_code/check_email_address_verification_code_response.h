#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Whether the server holds the checked code for the user name and address. Carries no error on the wire.
class CheckEmailAddressVerificationCodeResponse : public Response
{
public:
    CheckEmailAddressVerificationCodeResponse(); // the null response: not valid
    CheckEmailAddressVerificationCodeResponse(quint32 requestId, bool isVerificationCodeValid);

    bool isVerificationCodeValid() const { return m_isVerificationCodeValid; }

    static CheckEmailAddressVerificationCodeResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    bool m_isVerificationCodeValid = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(CheckEmailAddressVerificationCodeResponse)

} // namespace client_server_protocol
