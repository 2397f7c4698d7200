#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Answers a password change; the account's id also on error.
class SetUserPasswordResponse : public Response
{
#define SetUserPasswordResponse_FIELDS(F) F(qint64, userId, {}, Value)
    TESMAR_RESPONSE_FIELDS(SetUserPasswordResponse)

public:
    // A failure with user id 0, for a request that is not known. Every answer to a known request repeats its user
    // id, failures too: its handler and withError give that.
    SetUserPasswordResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::SetUserPasswordResponse, requestId, error)
    {
    }
    QSharedPointer<Response> withError(const ResponseError &error) const override;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPasswordResponse)

} // namespace client_server_protocol
