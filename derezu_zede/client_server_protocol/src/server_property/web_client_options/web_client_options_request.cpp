#include "web_client_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

WebClientOptionsRequest::WebClientOptionsRequest()
    : Request(NetworkMessageType::WebClientOptionsRequest)
{
}

WebClientOptionsRequest::WebClientOptionsRequest(quint32 requestId)
    : Request(NetworkMessageType::WebClientOptionsRequest, requestId)
{
}

auto WebClientOptionsRequest::wireFields()
{
    return messageFields(MessageForm{.nullLabel = "isNull()"});
}

TESMAR_MESSAGE_CODEC(WebClientOptionsRequest)

} // namespace client_server_protocol
