/*
 * Generates the codec of ScreenVideoFrameEvent, with the default message form.
 */
#include "screen_video_frame_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(ScreenVideoFrameEvent)

} // namespace client_server_protocol
