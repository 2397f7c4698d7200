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

TESMAR_MESSAGE_CODEC(DataSyncRequiredEvent)

} // namespace client_server_protocol
