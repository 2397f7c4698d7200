#include "user_session_infos_response.h"

#include "message_fields.h"
#include "user_session_info_serializer.h"

namespace client_server_protocol {

using client_server_protocol_impl::UserSessionInfoSerializer;

// The list is printed by its count only: the records would make the line long.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserSessionInfosResponse)

QSharedPointer<Response> UserSessionInfosResponse::withError(const ResponseError &error) const
{
    return QSharedPointer<Response>(new UserSessionInfosResponse(requestId(), error, m_userId, UserSessionInfoList()));
}

} // namespace client_server_protocol
