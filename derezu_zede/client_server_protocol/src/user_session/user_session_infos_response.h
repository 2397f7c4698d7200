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

public:
    // The failure form: the error, no sessions and user id 0, for a request that is not known. The answer to a known
    // request repeats its user id, failures too: its handler and withError give that.
    UserSessionInfosResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::UserSessionInfosResponse, requestId, error)
    {
    }
    QSharedPointer<Response> withError(const ResponseError &error) const override;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSessionInfosResponse)

} // namespace client_server_protocol
