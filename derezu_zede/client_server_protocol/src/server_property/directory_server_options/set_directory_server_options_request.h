#pragma once

#include "directory_server_options.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Replaces the server's directory server options. The administrator password of the sent record replaces the
// stored one only when changeAdminPassword is set.
class SetDirectoryServerOptionsRequest : public Request
{
#define SetDirectoryServerOptionsRequest_FIELDS(F)                                                                     \
    F(DirectoryServerOptions, directoryServerOptions, {}, Value, Required, StrictPackedWire<DirectoryServerOptions>)   \
    F(bool, changeAdminPassword, {}, Value)
    TESMAR_REQUEST_FIELDS(SetDirectoryServerOptionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetDirectoryServerOptionsRequest)

// Confirms that the directory server options were stored.
class SetDirectoryServerOptionsResponse : public Response
{
#define SetDirectoryServerOptionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetDirectoryServerOptionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetDirectoryServerOptionsResponse)

} // namespace client_server_protocol
