/*
 * Generates the codecs of the publisher's frame request and its response.
 */
#include "send_screen_video_frame_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendScreenVideoFrameRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendScreenVideoFrameResponse)

} // namespace client_server_protocol
