#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Answers a new login name; the account's id also on error.
class SetUserNameResponse : public Response
{
#define SetUserNameResponse_FIELDS(F) F(qint64, userId, {}, Value)
    TESMAR_RESPONSE_FIELDS(SetUserNameResponse)

public:
    // A failure with user id 0, for a request that is not known. Every answer to a known request repeats its user
    // id, failures too: its handler and withError give that.
    SetUserNameResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::SetUserNameResponse, requestId, error)
    {
    }
    QSharedPointer<Response> withError(const ResponseError &error) const override;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserNameResponse)

} // namespace client_server_protocol
