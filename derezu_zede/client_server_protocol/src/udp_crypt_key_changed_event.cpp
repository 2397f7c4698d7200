#include "udp_crypt_key_changed_event.h"

#include "message_fields.h"

namespace client_server_protocol {

UdpCryptKeyChangedEvent::UdpCryptKeyChangedEvent()
    : NetworkMessage(NetworkMessageType::UdpCryptKeyChangedEvent, true)
{
}

UdpCryptKeyChangedEvent::UdpCryptKeyChangedEvent(const QByteArray &udpCryptKey)
    : NetworkMessage(NetworkMessageType::UdpCryptKeyChangedEvent, false)
    , m_udpCryptKey(udpCryptKey)
{
}

auto UdpCryptKeyChangedEvent::wireFields()
{
    // The key is printed by its size only.
    return messageFields(field<"m_udpCryptKey.size()">(&UdpCryptKeyChangedEvent::m_udpCryptKey));
}

TESMAR_MESSAGE_CODEC(UdpCryptKeyChangedEvent)

} // namespace client_server_protocol
