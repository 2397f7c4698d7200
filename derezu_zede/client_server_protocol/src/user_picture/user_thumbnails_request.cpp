#include "user_thumbnails_request.h"

#include "message_fields.h"

namespace client_server_protocol {

UserThumbnailsRequest::UserThumbnailsRequest()
    : Request(NetworkMessageType::UserThumbnailsRequest)
{
}

UserThumbnailsRequest::UserThumbnailsRequest(quint32 requestId, const FlatSet<qint64> &userIds)
    : Request(NetworkMessageType::UserThumbnailsRequest, requestId)
    , m_userIds(userIds)
{
}

auto UserThumbnailsRequest::wireFields()
{
    // The text names no request id and counts the ids.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_userIds.size()">(&UserThumbnailsRequest::m_userIds));
}

TESMAR_MESSAGE_CODEC(UserThumbnailsRequest)

} // namespace client_server_protocol
