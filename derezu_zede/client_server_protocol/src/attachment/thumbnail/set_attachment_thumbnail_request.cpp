/*
 * Generates the codecs for the request that stores a thumbnail and for its response.
 */
#include "set_attachment_thumbnail_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetAttachmentThumbnailRequest, MessageForm{.nullLabel = "isNull()"})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetAttachmentThumbnailResponse)

} // namespace client_server_protocol
