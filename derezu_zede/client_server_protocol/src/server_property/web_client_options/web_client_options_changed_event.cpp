#include "web_client_options_changed_event.h"

#include "message_fields.h"

namespace client_server_protocol {

WebClientOptionsChangedEvent::WebClientOptionsChangedEvent()
    : NetworkMessage(NetworkMessageType::WebClientOptionsChangedEvent, true)
{
}

WebClientOptionsChangedEvent::WebClientOptionsChangedEvent(const WebClientOptions &webClientOptions)
    : NetworkMessage(NetworkMessageType::WebClientOptionsChangedEvent, false)
    , m_webClientOptions(webClientOptions)
{
}

auto WebClientOptionsChangedEvent::wireFields()
{
    return messageFields(
        MessageForm{.nullLabel = nullptr},
        field<"webClientOptions()", PackedWire<WebClientOptions>>(&WebClientOptionsChangedEvent::m_webClientOptions));
}

TESMAR_MESSAGE_CODEC(WebClientOptionsChangedEvent)

} // namespace client_server_protocol
