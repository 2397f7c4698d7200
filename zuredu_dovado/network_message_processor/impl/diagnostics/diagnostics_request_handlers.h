#pragma once

class RequestHandler;

namespace client_server_protocol {
class Request;
}

namespace network_message_processor_impl {

// The diagnostics requests that a client may send before login (the TCP ping); null for every other type.
RequestHandler *createDiagnosticsPreLoginRequestHandler(const client_server_protocol::Request &request);

} // namespace network_message_processor_impl
