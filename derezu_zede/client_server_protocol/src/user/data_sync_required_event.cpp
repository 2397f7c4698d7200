#include "data_sync_required_event.h"

#include "message_fields.h"

namespace client_server_protocol {

DataSyncRequiredEvent::DataSyncRequiredEvent()
    : NetworkMessage(NetworkMessageType::DataSyncRequiredEvent, true)
{
}

DataSyncRequiredEvent::DataSyncRequiredEvent(bool isNull)
    : NetworkMessage(NetworkMessageType::DataSyncRequiredEvent, isNull)
{
}

auto DataSyncRequiredEvent::wireFields()
{
    return messageFields();
}

DataSyncRequiredEvent DataSyncRequiredEvent::fromArgs(const ArgList &)
{
    // The common decoder would build the event without fields as the null one.
    return DataSyncRequiredEvent(false);
}

ArgList DataSyncRequiredEvent::toArgs() const
{
    return encodeMessage(*this, wireFields());
}

QString DataSyncRequiredEvent::toString() const
{
    return describeMessage(*this, wireFields());
}

} // namespace client_server_protocol
