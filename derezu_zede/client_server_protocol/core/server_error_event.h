#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells a client that the server refused one of its messages without answering it in the message's own terms.
class ServerErrorEvent : public NetworkMessage
{
public:
    explicit ServerErrorEvent(const QString &explanation);

    const QString &explanation() const { return m_explanation; }

    static ServerErrorEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    // The null event.
    ServerErrorEvent();

    QString m_explanation;
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerErrorEvent)

} // namespace client_server_protocol
