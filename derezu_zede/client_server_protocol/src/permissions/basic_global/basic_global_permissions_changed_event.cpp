#include "basic_global_permissions_changed_event.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

BasicGlobalPermissionsChangedEvent::BasicGlobalPermissionsChangedEvent()
    : NetworkMessage(NetworkMessageType::BasicGlobalPermissionsChangedEvent, true)
{
}

BasicGlobalPermissionsChangedEvent::BasicGlobalPermissionsChangedEvent(const GlobalPermissions &basicGlobalPermissions)
    : NetworkMessage(NetworkMessageType::BasicGlobalPermissionsChangedEvent, false)
    , m_basicGlobalPermissions(basicGlobalPermissions)
{
}

auto BasicGlobalPermissionsChangedEvent::wireFields()
{
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_basicGlobalPermissions.toString()", PermissionSetWire<GlobalPermissions>>(
                             &BasicGlobalPermissionsChangedEvent::m_basicGlobalPermissions));
}

TESMAR_MESSAGE_CODEC(BasicGlobalPermissionsChangedEvent)

} // namespace client_server_protocol
