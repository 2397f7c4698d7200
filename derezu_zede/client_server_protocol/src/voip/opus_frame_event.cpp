/*
 * Generates the event's codec, with the Opus serializer's name brought into scope for the field
 * list.
 */
#include "opus_frame_event.h"

#include "message_fields.h"
#include "opus_frame_serializer.h"

using client_server_protocol_impl::OpusFrameSerializer;

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(OpusFrameEvent)

} // namespace client_server_protocol
