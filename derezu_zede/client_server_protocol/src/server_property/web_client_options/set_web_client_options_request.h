#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "web_client_options.h"

namespace client_server_protocol {

// Replaces the web client settings.
// A record that does not decode, or empty bytes (the null record), refuse the request: the handler must never
// store a null record.
class SetWebClientOptionsRequest : public Request
{
#define SetWebClientOptionsRequest_FIELDS(F)                                                                           \
    F(WebClientOptions, webClientOptions, {}, Labelled(Value, "webClientOptions()"), Required,                         \
      StrictPackedWire<WebClientOptions>)
    TESMAR_REQUEST_FIELDS(SetWebClientOptionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetWebClientOptionsRequest)

// Confirms that the new web client settings are stored.
class SetWebClientOptionsResponse : public Response
{
#define SetWebClientOptionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetWebClientOptionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetWebClientOptionsResponse)

} // namespace client_server_protocol
