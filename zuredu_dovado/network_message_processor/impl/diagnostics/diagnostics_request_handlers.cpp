/*
 * Picks the handler for a diagnostics request by its message type, with one table for requests
 * taken before login and one for the others. The functions only create the handler; starting it is
 * left to the caller. A type that a table does not list gives nullptr, which tells the caller that
 * this group does not handle it.
 */
#include "request_handler_groups.h"

#include "request_handler_groups.h"

#include "request_handler_factories.h"

#include "network_message_type.h"
#include "request.h"

#include "diagnostics/crash_report_handlers.h"
#include "diagnostics/ping_handlers.h"
#include "diagnostics/server_diagnostics_handlers.h"

using client_server_protocol::NetworkMessageType;

namespace network_message_processor_impl {

// Whatever is listed here can be asked for without a login, so ping stands alone: a
// ServerHealthRequest gets nullptr from this table.
RequestHandler *createDiagnosticsPreLoginRequestHandler(const client_server_protocol::Request &request)
{
    switch (request.type().value()) {
    case NetworkMessageType::TcpPingRequest:
        return newRequestHandler<TcpPingRequestHandler>(request);
    default:
        return nullptr;
    }
}

RequestHandler *createDiagnosticsRequestHandler(const client_server_protocol::Request &request)
{
    // The request arrives as the base type, while each handler is built from its own RequestType,
    // so a case must name the handler that belongs to its message type.
    switch (request.type().value()) {
    case NetworkMessageType::SetUserSessionDiagnosticSettingsRequest:
        return newRequestHandler<SetUserSessionDiagnosticSettingsRequestHandler>(request);
    case NetworkMessageType::ServerHealthRequest:
        return newRequestHandler<ServerHealthRequestHandler>(request);
    case NetworkMessageType::PingScoresRequest:
        return newRequestHandler<PingScoresRequestHandler>(request);
    case NetworkMessageType::PingTimesRequest:
        return newRequestHandler<PingTimesRequestHandler>(request);
    case NetworkMessageType::SimulateServerCrashRequest:
        return newRequestHandler<SimulateServerCrashRequestHandler>(request);
    case NetworkMessageType::ServerCrashReportsRequest:
        return newRequestHandler<ServerCrashReportsRequestHandler>(request);
    case NetworkMessageType::DeleteServerCrashReportsRequest:
        return newRequestHandler<DeleteServerCrashReportsRequestHandler>(request);
    case NetworkMessageType::ClearStorageCacheRequest:
        return newRequestHandler<ClearStorageCacheRequestHandler>(request);
    default:
        return nullptr;
    }
}

} // namespace network_message_processor_impl
