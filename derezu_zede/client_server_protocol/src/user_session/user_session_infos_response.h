#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user_session_info_list.h"

namespace client_server_protocol {

// The sessions of one user, each described by its id hash, start, client address and client type.
class UserSessionInfosResponse : public Response
{
#define UserSessionInfosResponse_FIELDS(F)                                                                             \
    F(qint64, userId, {}, Value)                                                                                       \
    F(UserSessionInfoList, userSessionInfos, {}, Size, Required,                                                       \
      SerializedWire<UserSessionInfoList, UserSessionInfoSerializer>)
    TESMAR_RESPONSE_FIELDS(UserSessionInfosResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSessionInfosResponse)

} // namespace client_server_protocol
