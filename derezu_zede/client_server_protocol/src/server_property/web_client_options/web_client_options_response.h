#pragma once

#include "network_message_class.h"
#include "response.h"
#include "web_client_options.h"

namespace client_server_protocol {

// The stored web client settings; a null record travels as empty bytes.
class WebClientOptionsResponse : public Response
{
#define WebClientOptionsResponse_FIELDS(F)                                                                             \
    F(WebClientOptions, webClientOptions, {}, Labelled(Value, "webClientOptions()"), Required,                         \
      PackedWire<WebClientOptions>)
    TESMAR_RESPONSE_FIELDS(WebClientOptionsResponse)

public:
    // The failure form: the error, no record.
    WebClientOptionsResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::WebClientOptionsResponse, requestId, error)
    {
    }
};

TESMAR_NETWORK_MESSAGE_CLASS(WebClientOptionsResponse)

} // namespace client_server_protocol
