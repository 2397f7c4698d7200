#pragma once

#include "global_permissions.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells every session the server-wide basic global permissions after a change.
// Its text names only the set, even for the null event.
class BasicGlobalPermissionsChangedEvent : public NetworkMessage
{
#define BasicGlobalPermissionsChangedEvent_FIELDS(F)                                                                   \
    F(GlobalPermissions, basicGlobalPermissions, {}, Text, Required, PermissionSetWire<GlobalPermissions>)
    TESMAR_EVENT_FIELDS(BasicGlobalPermissionsChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicGlobalPermissionsChangedEvent)

} // namespace client_server_protocol
