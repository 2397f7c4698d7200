/*
 * Generates the codec that carries the confirmed event id and the receiver's time.
 */
#include "svc_video_frame_event_confirmation_command.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SvcVideoFrameEventConfirmationCommand)

} // namespace client_server_protocol
