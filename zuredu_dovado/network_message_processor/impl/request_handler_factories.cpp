/*
 * Makes the handler for a request by asking a list of group factories in turn, then initializes it
 * with the requester's context. One list serves requests before login, the other those of
 * logged-in users, and the function called decides which is searched. A group answers null for a
 * type that is not its own, and null from all of them goes back to the caller.
 */
#include "request_handler_factories.h"

#include "request_handler_groups.h"

#include "request.h"
#include "request_handler.h"

namespace network_message_processor_impl {

namespace {

using GroupFactory = RequestHandler *(*)(const client_server_protocol::Request &);

constexpr GroupFactory kPreLoginGroups[] = {
    &createHandshakeLoginLogoutPreLoginRequestHandler,
    &createDiagnosticsPreLoginRequestHandler,
    &createUserPreLoginRequestHandler,
};

constexpr GroupFactory kLoggedInGroups[] = {
    &createHandshakeLoginLogoutRequestHandler, &createPresenceStatusesRequestHandler, &createUserRequestHandler,
    &createTextMessageRequestHandler,          &createAttachmentRequestHandler,       &createRoomRequestHandler,
    &createCallRequestHandler,                 &createDiagnosticsRequestHandler,
};

template <std::size_t N>
RequestHandler *createFromGroups(const GroupFactory (&groups)[N], const client_server_protocol::Request &request)
{
    // The first handler made wins, so order would matter only if two groups took the same type.
    for (GroupFactory group : groups) {
        if (RequestHandler *handler = group(request))
            return handler;
    }
    return nullptr;
}

} // namespace

RequestHandler *createPreLoginRequestHandler(const client_server_protocol::Request &request, ZureduDovado *server,
                                             const QByteArray &connectionId)
{
    RequestHandler *handler = createFromGroups(kPreLoginGroups, request);
    if (handler)
        handler->initialize(-1, server, connectionId, QByteArray());
    return handler;
}

RequestHandler *createRequestHandler(const client_server_protocol::Request &request, qint64 userId,
                                     const QByteArray &userSessionId, ZureduDovado *server,
                                     const QByteArray &connectionId)
{
    RequestHandler *handler = createFromGroups(kLoggedInGroups, request);
    // The connection id goes before the session id here, the reverse of this function's
    // parameters; both are QByteArray, so a swap would still compile.
    if (handler)
        handler->initialize(userId, server, connectionId, userSessionId);
    return handler;
}

} // namespace network_message_processor_impl
