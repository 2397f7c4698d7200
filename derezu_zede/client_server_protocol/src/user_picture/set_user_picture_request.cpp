#include "set_user_picture_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The properties have no fields: written empty, and whatever bytes arrive read as the one record.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserPictureRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserPictureResponse)

} // namespace client_server_protocol
