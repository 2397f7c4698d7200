/*
 * Builds the request's codec from its field list, which names EntityIdRangeWire unqualified and so
 * needs the sync_wires directive before the macro.
 */
#include "text_message_id_to_last_modified_request.h"

#include "message_fields.h"
#include "sync_message_wires.h"
#include "text_message_sync_wires.h"

namespace client_server_protocol {

using namespace sync_wires;
using namespace text_message_wires;

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TextMessageIdToLastModifiedRequest)

} // namespace client_server_protocol
