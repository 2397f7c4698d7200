#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Has the server send one test mail with the stored settings to the address.
class SendTestEmailRequest : public Request
{
public:
    SendTestEmailRequest(); // the null request
    SendTestEmailRequest(quint32 requestId, const QString &recipientEmailAddress);

    const QString &recipientEmailAddress() const { return m_recipientEmailAddress; }

    static SendTestEmailRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QString m_recipientEmailAddress;
};

TESMAR_NETWORK_MESSAGE_CLASS(SendTestEmailRequest)

} // namespace client_server_protocol
