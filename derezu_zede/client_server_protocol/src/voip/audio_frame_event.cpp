/*
 * Generates the event's codec; the using declaration lets the header's unqualified serializer name
 * resolve when the field list expands here.
 */
#include "audio_frame_event.h"

#include "audio_frame_serializer.h"
#include "message_fields.h"

using client_server_protocol_impl::AudioFrameSerializer;

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AudioFrameEvent)

} // namespace client_server_protocol
