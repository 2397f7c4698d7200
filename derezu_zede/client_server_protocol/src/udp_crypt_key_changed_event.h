#pragma once

#include "network_message.h"
#include "network_message_class.h"

#include <QByteArray>

namespace client_server_protocol {

// The current key of the session's UDP datagrams, sent after login and whenever the session renews it.
class UdpCryptKeyChangedEvent : public NetworkMessage
{
#define UdpCryptKeyChangedEvent_FIELDS(F) F(QByteArray, udpCryptKey, {}, Size)
    TESMAR_EVENT_FIELDS(UdpCryptKeyChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(UdpCryptKeyChangedEvent)

} // namespace client_server_protocol
