#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the mail server settings the server sends its mail with.
class SmtpServerOptionsRequest : public Request
{
public:
    SmtpServerOptionsRequest(); // the null request
    explicit SmtpServerOptionsRequest(quint32 requestId);

    static SmtpServerOptionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SmtpServerOptionsRequest)

} // namespace client_server_protocol
