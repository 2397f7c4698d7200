/*
 * Generates the codec of NotifyScreenSharingFinishedCommand from its single room id field.
 */
#include "notify_screen_sharing_finished_command.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(NotifyScreenSharingFinishedCommand)

} // namespace client_server_protocol
