#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells a client that its copy of the users, rooms or memberships is out of date and must be synchronised again.
// It carries nothing.
class DataSyncRequiredEvent : public NetworkMessage
{
#define DataSyncRequiredEvent_FIELDS(F)
    TESMAR_EVENT_WITHOUT_FIELDS(DataSyncRequiredEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(DataSyncRequiredEvent)

} // namespace client_server_protocol
