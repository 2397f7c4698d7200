/*
 * Generates a codec with neither payload fields nor an error slot.
 */
#include "transmit_video_frame_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TransmitVideoFrameResponse, WithoutErrorSlot())

} // namespace client_server_protocol
