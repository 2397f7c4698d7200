/*
 * Generates the event's codec; the using declaration lets the header's unqualified serializer name
 * resolve when the field list expands here.
 */
#include "svc_video_frame_event.h"

#include "message_fields.h"
#include "svc_video_frame_serializer.h"

using client_server_protocol_impl::SvcVideoFrameSerializer;

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SvcVideoFrameEvent)

} // namespace client_server_protocol
