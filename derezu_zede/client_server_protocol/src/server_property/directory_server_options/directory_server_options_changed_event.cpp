/*
 * Implements the options event with written-out constructors and a single wire field that packs
 * the whole options record.
 */
#include "directory_server_options_changed_event.h"

#include "message_fields.h"

namespace client_server_protocol {

// Passes true to the base class and leaves the record at its default; the constructor that takes a
// record passes false.
DirectoryServerOptionsChangedEvent::DirectoryServerOptionsChangedEvent()
    : NetworkMessage(NetworkMessageType::DirectoryServerOptionsChangedEvent, true)
{
}

DirectoryServerOptionsChangedEvent::DirectoryServerOptionsChangedEvent(
    const DirectoryServerOptions &directoryServerOptions)
    : NetworkMessage(NetworkMessageType::DirectoryServerOptionsChangedEvent, false)
    , m_directoryServerOptions(directoryServerOptions)
{
}

// The return type is deduced, so this body has to come before any code that calls it.
auto DirectoryServerOptionsChangedEvent::wireFields()
{
    return messageFields(field<"m_directoryServerOptions", PackedWire<DirectoryServerOptions>>(
        &DirectoryServerOptionsChangedEvent::m_directoryServerOptions));
}

TESMAR_MESSAGE_CODEC(DirectoryServerOptionsChangedEvent)

} // namespace client_server_protocol
