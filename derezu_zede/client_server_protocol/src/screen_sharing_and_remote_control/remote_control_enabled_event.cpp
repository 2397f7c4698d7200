#include "remote_control_enabled_event.h"

#include "enabled_user_ids_wire.h"
#include "message_fields.h"

namespace client_server_protocol {

RemoteControlEnabledEvent::RemoteControlEnabledEvent()
    : NetworkMessage(NetworkMessageType::RemoteControlEnabledEvent, true)
{
}

RemoteControlEnabledEvent::RemoteControlEnabledEvent(qint64 allowerUserId, qint64 roomId,
                                                     const FlatSet<qint64> &enabledUserIds)
    : NetworkMessage(NetworkMessageType::RemoteControlEnabledEvent, false)
    , m_allowerUserId(allowerUserId)
    , m_roomId(roomId)
    , m_enabledUserIds(enabledUserIds)
{
}

auto RemoteControlEnabledEvent::wireFields()
{
    // A failed read logs the reader's own text, without the list.
    return messageFields(MessageForm{.nullLabel = "isNull()", .logReaderError = true},
                         field<"m_allowerUserId">(&RemoteControlEnabledEvent::m_allowerUserId),
                         field<"m_roomId">(&RemoteControlEnabledEvent::m_roomId),
                         field<"m_enabledUserIds", EnabledUserIdsWire>(&RemoteControlEnabledEvent::m_enabledUserIds));
}

TESMAR_MESSAGE_CODEC(RemoteControlEnabledEvent)

} // namespace client_server_protocol
