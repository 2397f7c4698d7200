/*
 * Generates the request's codec; the using declaration must come first because the field list
 * names the serializer without its namespace.
 */
#include "transmit_video_frame_request.h"

#include "message_fields.h"
#include "tesmar_video_frame_serializer.h"

using client_server_protocol_impl::TesmarVideoFrameSerializer;

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TransmitVideoFrameRequest)

} // namespace client_server_protocol
