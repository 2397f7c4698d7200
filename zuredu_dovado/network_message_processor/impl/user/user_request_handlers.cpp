#include "request_handler_groups.h"

#include "request_handler_factories.h"

#include "network_message_type.h"
#include "request.h"

#include "user/user_session_request_handlers.h"

using client_server_protocol::NetworkMessageType;

namespace network_message_processor_impl {

RequestHandler *createUserRequestHandler(const client_server_protocol::Request &request)
{
    switch (request.type().value()) {
    case NetworkMessageType::UserSessionInfosRequest:
        return newRequestHandler<UserSessionInfosRequestHandler>(request);
    case NetworkMessageType::DeleteUserSessionRequest:
        return newRequestHandler<DeleteUserSessionRequestHandler>(request);
    default:
        return nullptr;
    }
}

} // namespace network_message_processor_impl
