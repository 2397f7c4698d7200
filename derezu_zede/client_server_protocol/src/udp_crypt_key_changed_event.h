#pragma once

#include "network_message.h"
#include "network_message_class.h"

#include <QByteArray>

namespace client_server_protocol {

// The current key of the session's UDP datagrams, sent after login and whenever the session renews it.
class UdpCryptKeyChangedEvent : public NetworkMessage
{
public:
    UdpCryptKeyChangedEvent(); // the null event
    explicit UdpCryptKeyChangedEvent(const QByteArray &udpCryptKey);

    const QByteArray &udpCryptKey() const { return m_udpCryptKey; }

    static UdpCryptKeyChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QByteArray m_udpCryptKey;
};

TESMAR_NETWORK_MESSAGE_CLASS(UdpCryptKeyChangedEvent)

} // namespace client_server_protocol
