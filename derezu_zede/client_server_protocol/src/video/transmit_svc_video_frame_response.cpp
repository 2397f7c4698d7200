/*
 * Generates the response's codec with the error slot left out, matching the header's field macro.
 */
#include "transmit_svc_video_frame_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TransmitSvcVideoFrameResponse, WithoutErrorSlot())

} // namespace client_server_protocol
