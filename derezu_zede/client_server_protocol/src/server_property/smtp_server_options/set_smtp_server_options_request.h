#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "smtp_server_options.h"

namespace client_server_protocol {

// Replaces the mail server settings with a complete new record.
// A record that does not decode refuses the request: the handler must never store a null record.
class SetSmtpServerOptionsRequest : public Request
{
public:
    SetSmtpServerOptionsRequest(); // the null request
    SetSmtpServerOptionsRequest(quint32 requestId, const SmtpServerOptions &smtpServerOptions);

    const SmtpServerOptions &smtpServerOptions() const { return m_smtpServerOptions; }

    static SetSmtpServerOptionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    SmtpServerOptions m_smtpServerOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetSmtpServerOptionsRequest)

// Confirms that the new mail server settings are stored.
class SetSmtpServerOptionsResponse : public Response
{
public:
    SetSmtpServerOptionsResponse(); // the null response
    SetSmtpServerOptionsResponse(quint32 requestId, const ResponseError &error);

    static SetSmtpServerOptionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetSmtpServerOptionsResponse)

} // namespace client_server_protocol
