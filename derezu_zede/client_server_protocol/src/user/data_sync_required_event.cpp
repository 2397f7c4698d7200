#include "data_sync_required_event.h"

#include "message_fields.h"

namespace client_server_protocol {

// Always the event, whatever the list holds: there is nothing to read.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(DataSyncRequiredEvent)

} // namespace client_server_protocol
