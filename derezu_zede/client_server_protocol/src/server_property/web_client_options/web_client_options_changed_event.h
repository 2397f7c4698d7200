#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "web_client_options.h"

namespace client_server_protocol {

// Tells administrators the web client settings as stored after a change.
class WebClientOptionsChangedEvent : public NetworkMessage
{
public:
    WebClientOptionsChangedEvent(); // the null event
    explicit WebClientOptionsChangedEvent(const WebClientOptions &webClientOptions);

    const WebClientOptions &webClientOptions() const { return m_webClientOptions; }

    static WebClientOptionsChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    WebClientOptions m_webClientOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(WebClientOptionsChangedEvent)

} // namespace client_server_protocol
