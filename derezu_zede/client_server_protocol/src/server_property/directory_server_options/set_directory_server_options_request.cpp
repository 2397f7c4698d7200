#include "set_directory_server_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetDirectoryServerOptionsRequest::SetDirectoryServerOptionsRequest()
    : Request(NetworkMessageType::SetDirectoryServerOptionsRequest)
{
}

SetDirectoryServerOptionsRequest::SetDirectoryServerOptionsRequest(quint32 requestId,
                                                                   const DirectoryServerOptions &directoryServerOptions,
                                                                   bool changeAdminPassword)
    : Request(NetworkMessageType::SetDirectoryServerOptionsRequest, requestId)
    , m_directoryServerOptions(directoryServerOptions)
    , m_changeAdminPassword(changeAdminPassword)
{
}

auto SetDirectoryServerOptionsRequest::wireFields()
{
    // No null flag in the text. A record that does not decode refuses the request: its handler would store the
    // null record. The record's text shows the administrator password by its length only.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_directoryServerOptions", StrictPackedWire<DirectoryServerOptions>>(
                             &SetDirectoryServerOptionsRequest::m_directoryServerOptions),
                         field<"m_changeAdminPassword">(&SetDirectoryServerOptionsRequest::m_changeAdminPassword));
}

TESMAR_MESSAGE_CODEC(SetDirectoryServerOptionsRequest)

SetDirectoryServerOptionsResponse::SetDirectoryServerOptionsResponse()
    : Response(NetworkMessageType::SetDirectoryServerOptionsResponse)
{
}

SetDirectoryServerOptionsResponse::SetDirectoryServerOptionsResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetDirectoryServerOptionsResponse, requestId, error)
{
}

auto SetDirectoryServerOptionsResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetDirectoryServerOptionsResponse)

} // namespace client_server_protocol
