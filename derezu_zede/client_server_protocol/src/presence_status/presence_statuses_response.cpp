/*
 * Generates the response's codec, with the map as packed records and no error slot.
 */
#include "presence_statuses_response.h"

#include "message_fields.h"
#include "presence_status_map_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(PresenceStatusesResponse, WithoutErrorSlot())

} // namespace client_server_protocol
