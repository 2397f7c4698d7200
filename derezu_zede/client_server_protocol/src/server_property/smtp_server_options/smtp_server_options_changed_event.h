#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "smtp_server_options.h"

namespace client_server_protocol {

// Tells administrators the mail server settings as stored after a change.
class SmtpServerOptionsChangedEvent : public NetworkMessage
{
public:
    SmtpServerOptionsChangedEvent(); // the null event
    explicit SmtpServerOptionsChangedEvent(const SmtpServerOptions &smtpServerOptions);

    const SmtpServerOptions &smtpServerOptions() const { return m_smtpServerOptions; }

    static SmtpServerOptionsChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    SmtpServerOptions m_smtpServerOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(SmtpServerOptionsChangedEvent)

} // namespace client_server_protocol
