#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "presence_status.h"

#include <QMap>

namespace client_server_protocol {

// A change of final presence status: the user (in practice one) and the new status.
class PresenceStatusChangedEvent : public NetworkMessage
{
public:
    using PresenceStatuses = QMap<qint64, PresenceStatus>;

#define PresenceStatusChangedEvent_FIELDS(F)                                                                           \
    F(PresenceStatuses, presenceStatuses, {}, Value, Required, PresenceStatusMapWire)
    TESMAR_EVENT_FIELDS(PresenceStatusChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(PresenceStatusChangedEvent)

} // namespace client_server_protocol
