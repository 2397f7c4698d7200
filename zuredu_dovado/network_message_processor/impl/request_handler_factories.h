#pragma once

#include <QByteArray>

class RequestHandler;
class ZureduDovado;

namespace client_server_protocol {
class Request;
}

namespace network_message_processor_impl {

struct RequestRegistration;

// The handler of a row already found, initialized with the requester's context (user -1 without a session before
// login); null when no handler answers the row's type.
RequestHandler *createRowHandler(const RequestRegistration &registration,
                                 const client_server_protocol::Request &request, qint64 userId,
                                 const QByteArray &userSessionId, ZureduDovado *server, const QByteArray &connectionId);

// Both find the row in the request registry (request_registry.cpp).
// The handler of a request that may come before login, initialized for user -1 without a session; null for any
// other type.
RequestHandler *createPreLoginRequestHandler(const client_server_protocol::Request &request, ZureduDovado *server,
                                             const QByteArray &connectionId);
// The handler of a logged-in user's request, initialized with the requester's context; null for a type without one.
RequestHandler *createRequestHandler(const client_server_protocol::Request &request, qint64 userId,
                                     const QByteArray &userSessionId, ZureduDovado *server,
                                     const QByteArray &connectionId);

// For the rows of the request registry: a new handler of class Handler with a copy of the request, which is of
// Handler's request class.
template <class Handler>
RequestHandler *newRequestHandler(const client_server_protocol::Request &request)
{
    return new Handler(static_cast<const typename Handler::RequestType &>(request));
}

} // namespace network_message_processor_impl
