#pragma once

#include "directory_server_options.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the administrators' connections that the directory server options changed; sent with an empty
// administrator password.
class DirectoryServerOptionsChangedEvent : public NetworkMessage
{
#define DirectoryServerOptionsChangedEvent_FIELDS(F)                                                                   \
    F(DirectoryServerOptions, directoryServerOptions, {}, Value, Required, PackedWire<DirectoryServerOptions>)
    TESMAR_EVENT_FIELDS(DirectoryServerOptionsChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(DirectoryServerOptionsChangedEvent)

} // namespace client_server_protocol
