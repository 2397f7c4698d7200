#include "users_by_user_ids_request.h"

#include "message_fields.h"

namespace client_server_protocol {

UsersByUserIdsRequest::UsersByUserIdsRequest()
    : Request(NetworkMessageType::UsersByUserIdsRequest)
{
}

UsersByUserIdsRequest::UsersByUserIdsRequest(quint32 requestId, const FlatSet<qint64> &userIds)
    : Request(NetworkMessageType::UsersByUserIdsRequest, requestId)
    , m_userIds(userIds)
{
}

auto UsersByUserIdsRequest::wireFields()
{
    return messageFields(field<"m_userIds">(&UsersByUserIdsRequest::m_userIds));
}

TESMAR_MESSAGE_CODEC(UsersByUserIdsRequest)

} // namespace client_server_protocol
