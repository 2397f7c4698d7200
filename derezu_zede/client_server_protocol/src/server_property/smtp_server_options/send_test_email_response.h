#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// The outcome of a test mail: an empty error text when it went out, otherwise why not. The error travels in
// the text alone; the response's error slot is never sent and stays empty.
class SendTestEmailResponse : public Response
{
public:
    SendTestEmailResponse(); // the null response
    SendTestEmailResponse(quint32 requestId, const QString &errorText);

    const QString &errorText() const { return m_errorText; }

    static SendTestEmailResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QString m_errorText;
};

TESMAR_NETWORK_MESSAGE_CLASS(SendTestEmailResponse)

} // namespace client_server_protocol
