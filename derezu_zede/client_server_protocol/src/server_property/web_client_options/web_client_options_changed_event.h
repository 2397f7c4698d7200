#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "web_client_options.h"

namespace client_server_protocol {

// Tells administrators the web client settings as stored after a change.
class WebClientOptionsChangedEvent : public NetworkMessage
{
#define WebClientOptionsChangedEvent_FIELDS(F)                                                                         \
    F(WebClientOptions, webClientOptions, {}, Labelled(Value, "webClientOptions()"), Required,                         \
      PackedWire<WebClientOptions>)
    TESMAR_EVENT_FIELDS(WebClientOptionsChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(WebClientOptionsChangedEvent)

} // namespace client_server_protocol
