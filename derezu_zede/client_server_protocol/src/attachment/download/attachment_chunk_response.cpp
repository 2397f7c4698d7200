#include "attachment_chunk_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentChunkResponse)

} // namespace client_server_protocol
