#include "user_thumbnails_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The text names no request id and counts the ids.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserThumbnailsRequest, MessageForm{.requestIdLabel = nullptr})

} // namespace client_server_protocol
