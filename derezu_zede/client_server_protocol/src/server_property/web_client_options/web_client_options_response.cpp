#include "web_client_options_response.h"

#include "message_fields.h"

namespace client_server_protocol {

WebClientOptionsResponse::WebClientOptionsResponse()
    : Response(NetworkMessageType::WebClientOptionsResponse)
{
}

WebClientOptionsResponse::WebClientOptionsResponse(quint32 requestId, const ResponseError &error,
                                                   const WebClientOptions &webClientOptions)
    : Response(NetworkMessageType::WebClientOptionsResponse, requestId, error)
    , m_webClientOptions(webClientOptions)
{
}

auto WebClientOptionsResponse::wireFields()
{
    return messageFields(
        field<"webClientOptions()", PackedWire<WebClientOptions>>(&WebClientOptionsResponse::m_webClientOptions));
}

TESMAR_MESSAGE_CODEC(WebClientOptionsResponse)

} // namespace client_server_protocol
