#pragma once

// The groups of request handlers. Each group makes the handlers of its own request types (a new handler with a copy
// of the request, not yet initialized) and answers null for every other type.

class RequestHandler;

namespace client_server_protocol {
class Request;
}

namespace network_message_processor_impl {

RequestHandler *createHandshakeLoginLogoutPreLoginRequestHandler(const client_server_protocol::Request &request);
RequestHandler *createHandshakeLoginLogoutRequestHandler(const client_server_protocol::Request &request);
RequestHandler *createPresenceStatusesRequestHandler(const client_server_protocol::Request &request);
RequestHandler *createUserRequestHandler(const client_server_protocol::Request &request);
RequestHandler *createTextMessageRequestHandler(const client_server_protocol::Request &request);
RequestHandler *createAttachmentRequestHandler(const client_server_protocol::Request &request);
RequestHandler *createRoomRequestHandler(const client_server_protocol::Request &request);
RequestHandler *createCallRequestHandler(const client_server_protocol::Request &request);
RequestHandler *createDiagnosticsRequestHandler(const client_server_protocol::Request &request);
// The diagnostics requests a client may send before login (the TCP ping).
RequestHandler *createDiagnosticsPreLoginRequestHandler(const client_server_protocol::Request &request);
// Self-registration and its e-mail verification, which a client asks for before it has an account.
RequestHandler *createUserPreLoginRequestHandler(const client_server_protocol::Request &request);

} // namespace network_message_processor_impl
