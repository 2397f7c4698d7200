#pragma once

#include "network_message_class.h"
#include "response.h"
#include "smtp_server_options.h"

namespace client_server_protocol {

// The mail server settings as the server holds them; their text shows the password by its length only.
class SmtpServerOptionsResponse : public Response
{
public:
    SmtpServerOptionsResponse(); // the null response
    SmtpServerOptionsResponse(quint32 requestId, const ResponseError &error,
                              const SmtpServerOptions &smtpServerOptions);

    const SmtpServerOptions &smtpServerOptions() const { return m_smtpServerOptions; }

    static SmtpServerOptionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    SmtpServerOptions m_smtpServerOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(SmtpServerOptionsResponse)

} // namespace client_server_protocol
