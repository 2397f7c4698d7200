#include "users_by_user_ids_response.h"

#include "message_fields.h"
#include "user_list_wires.h"

namespace client_server_protocol {

UsersByUserIdsResponse::UsersByUserIdsResponse()
    : Response(NetworkMessageType::UsersByUserIdsResponse)
{
}

UsersByUserIdsResponse::UsersByUserIdsResponse(quint32 requestId, const UserSet &users)
    : Response(NetworkMessageType::UsersByUserIdsResponse, requestId, ResponseError())
    , m_users(users)
{
}

auto UsersByUserIdsResponse::wireFields()
{
    return messageFields(WithoutErrorSlot(), field<"m_users", UserSetWire>(&UsersByUserIdsResponse::m_users));
}

TESMAR_MESSAGE_CODEC(UsersByUserIdsResponse)

} // namespace client_server_protocol
