/*
 * Builds the codec of a response that repeats room and range before the map, so an answer can be
 * matched to its question without other state.
 */
#include "text_message_id_to_last_modified_response.h"

#include "message_fields.h"
#include "network_message_util.h"
#include "sync_message_wires.h"
#include "text_message_sync_wires.h"

using client_server_protocol_impl::NetworkMessageUtil;

namespace client_server_protocol {

using namespace sync_wires;

using namespace text_message_wires;

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TextMessageIdToLastModifiedResponse, WithoutErrorSlot())

} // namespace client_server_protocol
