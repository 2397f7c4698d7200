#include "text_message_summary_checksums_response.h"

#include "message_fields.h"
#include "network_message_util.h"
#include "sync_message_wires.h"

using client_server_protocol_impl::NetworkMessageUtil;

namespace client_server_protocol {

using namespace sync_wires;

// The map as {room id:checksum in hexadecimal, ...}.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(TextMessageSummaryChecksumsResponse, WithoutErrorSlot())

} // namespace client_server_protocol
