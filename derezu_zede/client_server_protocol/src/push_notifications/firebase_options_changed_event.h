#pragma once

#include "firebase_options.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells Android clients the new Firebase settings after a change of the server's push notification options.
class FirebaseOptionsChangedEvent : public NetworkMessage
{
#define FirebaseOptionsChangedEvent_FIELDS(F)                                                                          \
    F(FirebaseOptions, firebaseOptions, {}, Text, Required, FirebaseOptionsWire)
    TESMAR_EVENT_FIELDS(FirebaseOptionsChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(FirebaseOptionsChangedEvent)

} // namespace client_server_protocol
