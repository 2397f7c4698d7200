#include "directory_server_options_response.h"

#include "message_fields.h"

namespace client_server_protocol {

auto DirectoryServerOptionsResponse::wireFields()
{
    // The record prints by its own text, which shows the administrator password by its length only.
    return messageFields(field<"m_directoryServerOptions", PackedWire<DirectoryServerOptions>>(
        &DirectoryServerOptionsResponse::m_directoryServerOptions));
}

TESMAR_MESSAGE_CODEC(DirectoryServerOptionsResponse)

} // namespace client_server_protocol
