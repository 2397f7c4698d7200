#include "presence_statuses_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto PresenceStatusesRequest::wireFields()
{
    // Older clients send only the id, asking for everyone they may see.
    return messageFields(whenPresent(field<"m_userIds">(&PresenceStatusesRequest::m_userIds).orElse({})));
}

TESMAR_MESSAGE_CODEC(PresenceStatusesRequest)

} // namespace client_server_protocol
