/*
 * Generates the codecs for the request that stores a file's checksum and for its response.
 */
#include "set_attachment_file_checksum_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetAttachmentFileChecksumRequest, MessageForm{.nullLabel = "isNull()"})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetAttachmentFileChecksumResponse)

} // namespace client_server_protocol
