/*
 * Encodes and decodes the request for a private room; its text leaves out the request id.
 */
#include "create_private_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(CreatePrivateRoomRequest, MessageForm{.requestIdLabel = nullptr})

} // namespace client_server_protocol
