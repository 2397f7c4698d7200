#include "append_attachment_chunk_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// A chunk is read out of the received list with its one copy; the constructor then shares it.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(AppendAttachmentChunkRequest)

} // namespace client_server_protocol
