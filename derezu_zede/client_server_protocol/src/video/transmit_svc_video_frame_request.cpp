/*
 * Generates the request's codec; the using declaration must come first because the field list
 * names the serializer without its namespace.
 */
#include "transmit_svc_video_frame_request.h"

#include "message_fields.h"
#include "svc_video_frame_serializer.h"

using client_server_protocol_impl::SvcVideoFrameSerializer;

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TransmitSvcVideoFrameRequest)

} // namespace client_server_protocol
