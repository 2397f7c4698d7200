/*
 * Generates the codec for asking for one attachment's thumbnail.
 */
#include "attachment_thumbnail_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentThumbnailRequest)

} // namespace client_server_protocol
