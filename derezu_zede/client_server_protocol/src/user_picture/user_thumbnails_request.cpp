#include "user_thumbnails_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto UserThumbnailsRequest::wireFields()
{
    // The text names no request id and counts the ids.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_userIds.size()">(&UserThumbnailsRequest::m_userIds));
}

TESMAR_MESSAGE_CODEC(UserThumbnailsRequest)

} // namespace client_server_protocol
