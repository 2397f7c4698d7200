#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// Ends a session, named by its id hash: one of the requester's own, or any one for an administrator.
class DeleteUserSessionRequest : public Request
{
#define DeleteUserSessionRequest_FIELDS(F) F(QByteArray, userSessionIdHash, {}, Labelled(Value, "userSessionIdHash"))
    TESMAR_REQUEST_FIELDS(DeleteUserSessionRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteUserSessionRequest)
TESMAR_ERROR_RESPONSE(DeleteUserSessionRequest, DeleteUserSessionResponse)

// Confirms the end of a session (also when no session had the hash); an error when the session is another
// user's and the requester is no administrator.
class DeleteUserSessionResponse : public Response
{
#define DeleteUserSessionResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(DeleteUserSessionResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteUserSessionResponse)

} // namespace client_server_protocol
