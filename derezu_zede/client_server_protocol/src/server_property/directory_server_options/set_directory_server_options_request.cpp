#include "set_directory_server_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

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

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetDirectoryServerOptionsResponse)

} // namespace client_server_protocol
