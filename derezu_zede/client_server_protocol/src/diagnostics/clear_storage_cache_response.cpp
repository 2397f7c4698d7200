/*
 * Builds the cache clearing answer's codec, without an error slot.
 */
#include "clear_storage_cache_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(ClearStorageCacheResponse, WithoutErrorSlot())

} // namespace client_server_protocol
