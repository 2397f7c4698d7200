#include "clear_storage_cache_request.h"

#include "message_fields.h"

namespace client_server_protocol {

ClearStorageCacheRequest::ClearStorageCacheRequest()
    : Request(NetworkMessageType::ClearStorageCacheRequest)
{
}

ClearStorageCacheRequest::ClearStorageCacheRequest(quint32 requestId)
    : Request(NetworkMessageType::ClearStorageCacheRequest, requestId)
{
}

auto ClearStorageCacheRequest::wireFields()
{
    MessageForm form;
    form.lenient = true;
    return messageFields(form);
}

TESMAR_MESSAGE_CODEC(ClearStorageCacheRequest)

} // namespace client_server_protocol
