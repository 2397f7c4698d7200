#include "set_web_client_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetWebClientOptionsRequest::SetWebClientOptionsRequest()
    : Request(NetworkMessageType::SetWebClientOptionsRequest)
{
}

SetWebClientOptionsRequest::SetWebClientOptionsRequest(quint32 requestId, const WebClientOptions &webClientOptions)
    : Request(NetworkMessageType::SetWebClientOptionsRequest, requestId)
    , m_webClientOptions(webClientOptions)
{
}

auto SetWebClientOptionsRequest::wireFields()
{
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"webClientOptions()", StrictPackedWire<WebClientOptions>>(
                             &SetWebClientOptionsRequest::m_webClientOptions));
}

TESMAR_MESSAGE_CODEC(SetWebClientOptionsRequest)

SetWebClientOptionsResponse::SetWebClientOptionsResponse()
    : Response(NetworkMessageType::SetWebClientOptionsResponse)
{
}

SetWebClientOptionsResponse::SetWebClientOptionsResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetWebClientOptionsResponse, requestId, error)
{
}

auto SetWebClientOptionsResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetWebClientOptionsResponse)

} // namespace client_server_protocol
