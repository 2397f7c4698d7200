#include "clear_storage_cache_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// There is nothing to read: whatever the list holds, it is the request.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(ClearStorageCacheRequest, MessageForm{.lenient = true})

} // namespace client_server_protocol
