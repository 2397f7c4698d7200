#include "directory_server_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

DirectoryServerOptionsRequest::DirectoryServerOptionsRequest()
    : Request(NetworkMessageType::DirectoryServerOptionsRequest)
{
}

DirectoryServerOptionsRequest::DirectoryServerOptionsRequest(quint32 requestId)
    : Request(NetworkMessageType::DirectoryServerOptionsRequest, requestId)
{
}

auto DirectoryServerOptionsRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(DirectoryServerOptionsRequest)

} // namespace client_server_protocol
