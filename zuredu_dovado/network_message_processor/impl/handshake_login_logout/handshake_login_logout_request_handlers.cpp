/*
 * Picks the handler for the handshake, login and logout requests by the type of the request. Two
 * factories split them by whether a login must come first, so the factory that lists a type
 * decides when a client may send it.
 */
#include "request_handler_groups.h"

#include "request_handler_factories.h"

#include "handshake_login_logout/handshake_request_handler.h"
#include "handshake_login_logout/init_connection_request_handler.h"
#include "handshake_login_logout/login/login_request_handler.h"
#include "handshake_login_logout/logout_request_handler.h"
#include "handshake_login_logout/renew_web_api_access_token_request_handler.h"

#include "network_message_type.h"
#include "request.h"

namespace network_message_processor_impl {

// These requests come before a session exists, or join the connection to one, so they cannot ask
// for a login.
RequestHandler *createHandshakeLoginLogoutPreLoginRequestHandler(const client_server_protocol::Request &request)
{
    using client_server_protocol::NetworkMessageType;
    switch (request.type().value()) {
    case NetworkMessageType::HandshakeRequest:
        return newRequestHandler<HandshakeRequestHandler>(request);
    case NetworkMessageType::InitConnectionRequest:
        return newRequestHandler<InitConnectionRequestHandler>(request);
    case NetworkMessageType::LoginRequest:
        return newRequestHandler<LoginRequestHandler>(request);
    // Null means that the type is not served here: a LogoutRequest sent before login ends up in
    // this branch.
    default:
        return nullptr;
    }
}

RequestHandler *createHandshakeLoginLogoutRequestHandler(const client_server_protocol::Request &request)
{
    using client_server_protocol::NetworkMessageType;
    switch (request.type().value()) {
    case NetworkMessageType::LogoutRequest:
        return newRequestHandler<LogoutRequestHandler>(request);
    case NetworkMessageType::RenewWebApiAccessTokenRequest:
        return newRequestHandler<RenewWebApiAccessTokenRequestHandler>(request);
    // A LoginRequest gets null here, as it is listed in the other factory alone.
    default:
        return nullptr;
    }
}

} // namespace network_message_processor_impl
