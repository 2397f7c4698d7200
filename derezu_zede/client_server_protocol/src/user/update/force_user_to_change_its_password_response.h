#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// The temporary password in clear text, for the administrator to pass on (printed by its length only);
// on error the account's id and an empty password.
class ForceUserToChangeItsPasswordResponse : public Response
{
#define ForceUserToChangeItsPasswordResponse_FIELDS(F)                                                                 \
    F(qint64, userId, {}, Value)                                                                                       \
    F(QString, newTemporaryPassword, {}, Length)
    TESMAR_RESPONSE_FIELDS(ForceUserToChangeItsPasswordResponse)

public:
    // The failure form: the error, an empty password and user id 0, for a request that is not known. The answer to a
    // known request repeats its user id, failures too: its handler and withError give that.
    ForceUserToChangeItsPasswordResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::ForceUserToChangeItsPasswordResponse, requestId, error)
    {
    }
    QSharedPointer<Response> withError(const ResponseError &error) const override;
};

TESMAR_NETWORK_MESSAGE_CLASS(ForceUserToChangeItsPasswordResponse)

} // namespace client_server_protocol
