#include "attachment_thumbnail_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentThumbnailResponse)

} // namespace client_server_protocol
