#pragma once

#include "directory_server_options.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The stored directory server options, sent with an empty administrator password.
class DirectoryServerOptionsResponse : public Response
{
#define DirectoryServerOptionsResponse_FIELDS(F)                                                                       \
    F(DirectoryServerOptions, directoryServerOptions, {}, Value, Required, PackedWire<DirectoryServerOptions>)
    TESMAR_RESPONSE_FIELDS(DirectoryServerOptionsResponse)

public:
    // The failure form: the error, no record.
    DirectoryServerOptionsResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::DirectoryServerOptionsResponse, requestId, error)
    {
    }
};

TESMAR_NETWORK_MESSAGE_CLASS(DirectoryServerOptionsResponse)

} // namespace client_server_protocol
