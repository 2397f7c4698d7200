#include "user_session_infos_response.h"

#include "message_fields.h"
#include "user_session_info_serializer.h"

namespace client_server_protocol {

using client_server_protocol_impl::UserSessionInfoSerializer;

auto UserSessionInfosResponse::wireFields()
{
    // The list is printed by its count only: the records would make the line long.
    return messageFields(
        field<"m_userId">(&UserSessionInfosResponse::m_userId),
        field<"m_userSessionInfos.size()", SerializedWire<UserSessionInfoList, UserSessionInfoSerializer>>(
            &UserSessionInfosResponse::m_userSessionInfos));
}

TESMAR_MESSAGE_CODEC(UserSessionInfosResponse)

} // namespace client_server_protocol
