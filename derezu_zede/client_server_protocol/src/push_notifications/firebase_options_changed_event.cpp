#include "firebase_options_changed_event.h"

#include "firebase_options_wire.h"
#include "message_fields.h"

namespace client_server_protocol {

FirebaseOptionsChangedEvent::FirebaseOptionsChangedEvent()
    : NetworkMessage(NetworkMessageType::FirebaseOptionsChangedEvent, true)
{
}

FirebaseOptionsChangedEvent::FirebaseOptionsChangedEvent(const FirebaseOptions &firebaseOptions)
    : NetworkMessage(NetworkMessageType::FirebaseOptionsChangedEvent, false)
    , m_firebaseOptions(firebaseOptions)
{
}

auto FirebaseOptionsChangedEvent::wireFields()
{
    return messageFields(
        field<"m_firebaseOptions.toString()", FirebaseOptionsWire>(&FirebaseOptionsChangedEvent::m_firebaseOptions));
}

TESMAR_MESSAGE_CODEC(FirebaseOptionsChangedEvent)

} // namespace client_server_protocol
