/*
 * Generates the codec of ScreenSharingFinishedEvent from its room and publisher ids.
 */
#include "screen_sharing_finished_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(ScreenSharingFinishedEvent)

} // namespace client_server_protocol
