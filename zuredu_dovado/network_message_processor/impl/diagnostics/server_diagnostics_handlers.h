#pragma once

// The server's own figures and the switches that clients and administrators use to test media paths and the
// storage cache.

#include "request_handler.h"

#include "clear_storage_cache_request.h"
#include "server_health_request.h"
#include "set_user_session_diagnostic_settings_request.h"

namespace network_message_processor_impl {

// The echo switches of the requester's own session.
class SetUserSessionDiagnosticSettingsRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetUserSessionDiagnosticSettingsRequest;
    explicit SetUserSessionDiagnosticSettingsRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// The latest health sample with the version, the protocol range, the uptime and the connection and session counts.
class ServerHealthRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::ServerHealthRequest;
    explicit ServerHealthRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// Clears the storage cache and answers the process's memory use before and after (0 when it cannot be read).
class ClearStorageCacheRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::ClearStorageCacheRequest;
    explicit ClearStorageCacheRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
