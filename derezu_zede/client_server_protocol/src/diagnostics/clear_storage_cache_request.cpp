#include "clear_storage_cache_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto ClearStorageCacheRequest::wireFields()
{
    MessageForm form;
    form.lenient = true;
    return messageFields(form);
}

TESMAR_MESSAGE_CODEC(ClearStorageCacheRequest)

} // namespace client_server_protocol
