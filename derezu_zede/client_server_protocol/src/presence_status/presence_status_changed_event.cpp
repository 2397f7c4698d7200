#include "presence_status_changed_event.h"

#include "message_fields.h"
#include "presence_status_map_wire.h"

namespace client_server_protocol {

TESMAR_WIRE_FIELDS_FROM_LIST(PresenceStatusChangedEvent)

PresenceStatusChangedEvent PresenceStatusChangedEvent::fromArgs(const ArgList &args)
{
    return decodeMessage<PresenceStatusChangedEvent>(args, wireFields(), TESMAR_MESSAGE_SOURCE);
}

ArgList PresenceStatusChangedEvent::toArgs() const
{
    return encodeMessage(*this, wireFields());
}

// Written directly rather than through the builder: the type's name, then the map, or Null for the null event.
QString PresenceStatusChangedEvent::toString() const
{
    QString text = type().name() + QLatin1Char('[');
    if (isNull())
        return text + QLatin1String("Null]");
    return text + QLatin1String("m_presenceStatuses=") + PresenceStatusMapWire::text(m_presenceStatuses)
        + QLatin1Char(']');
}

} // namespace client_server_protocol
