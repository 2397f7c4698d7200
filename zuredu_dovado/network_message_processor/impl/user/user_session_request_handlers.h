#pragma once

// The sessions open under an account, shown and ended by their id hash only: the session id itself resumes a
// session and never leaves the server except to its own client.

#include "request_handler.h"

#include "delete_user_session_request.h"
#include "user_session_infos_request.h"

namespace network_message_processor_impl {

// Whose sessions the requester may list (its own, or anybody's for an administrator) is decided before.
class UserSessionInfosRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::UserSessionInfosRequest;
    explicit UserSessionInfosRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;
    // The failure repeats the request's user id, as every answer does.
    client_server_protocol::Response *failureResponse(
        const client_server_protocol::ResponseError &failure) const override;

private:
    RequestType m_request;
};

// Ends the session (its row lets the requester end his own, the current one included, and an active administrator
// any). The session goes on a later turn of the event loop; its connections stay open without it.
class DeleteUserSessionRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::DeleteUserSessionRequest;
    explicit DeleteUserSessionRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
