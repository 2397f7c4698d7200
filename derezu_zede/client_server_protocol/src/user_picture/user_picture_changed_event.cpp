/*
 * Encodes and decodes the event that announces a changed user picture.
 */
#include "user_picture_changed_event.h"

#include "message_fields.h"
#include "user_picture_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserPictureChangedEvent)

} // namespace client_server_protocol
