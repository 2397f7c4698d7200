/*
 * Generates the codec of the key frame event, labelling its null flag "isNull()".
 */
#include "key_frame_for_screen_sharing_required_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(KeyFrameForScreenSharingRequiredEvent, MessageForm{.nullLabel = "isNull()"})

} // namespace client_server_protocol
