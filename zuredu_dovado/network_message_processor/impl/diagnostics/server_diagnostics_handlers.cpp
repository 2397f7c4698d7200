/*
 * Serves three diagnostics requests directly from the server's own objects: it stores settings on
 * the requester's session, reads health and load figures, and clears the storage cache between two
 * memory readings. Each handle() finishes its work before it returns the response, so nothing goes
 * on afterwards.
 */
#include "diagnostics/server_diagnostics_handlers.h"

#include "handshake_login_logout/handshake_request_handler.h"

#include "clear_storage_cache_response.h"
#include "engine.h"
#include "ram_info.h"
#include "server_health_response.h"
#include "tcp_connection_pool.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"
#include "zuredu_dovado_health_probe.h"

#include <QCoreApplication>
#include <QDateTime>

using namespace client_server_protocol;

namespace network_message_processor_impl {

SetUserSessionDiagnosticSettingsRequestHandler::SetUserSessionDiagnosticSettingsRequestHandler(
    const RequestType &request)
    : m_request(request)
{
}

Response *SetUserSessionDiagnosticSettingsRequestHandler::handle()
{
    // Kept on the session, not on the connection, so the settings stay when the client joins the
    // same session over a new connection.
    if (UserSession *session = userSession())
        session->setUserSessionDiagnosticSettings(m_request.userSessionDiagnosticSettings());
    return new SetUserSessionDiagnosticSettingsResponse(m_request.requestId(), ResponseError());
}

ServerHealthRequestHandler::ServerHealthRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *ServerHealthRequestHandler::handle()
{
    // The protocol range comes from the constants that the handshake checks, so both agree. The
    // uptime is a difference of wall-clock times: started at 1000000 and asked at 1060000, it is
    // 60000 ms.
    return new ServerHealthResponse(
        m_request.requestId(), m_server->healthProbe()->health(), QCoreApplication::applicationVersion(),
        HandshakeRequestHandler::kMinProtocolVersion, HandshakeRequestHandler::kMaxProtocolVersion,
        QDateTime::currentMSecsSinceEpoch() - m_server->startedUtcMillis(),
        m_server->tcpConnectionPool()->connectionCount(), m_server->userSessionPool()->userSessionCount());
}

ClearStorageCacheRequestHandler::ClearStorageCacheRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *ClearStorageCacheRequestHandler::handle()
{
    // A measurement that fails is null, and its figures 0.
    const qint64 before = static_cast<qint64>(RamInfo::current().workingSetSizeInBytes());
    // Must stay between the two readings, which cover the whole process: other threads'
    // allocations count too, so the second may even be larger.
    m_server->engine()->clearStorageCache();
    const qint64 after = static_cast<qint64>(RamInfo::current().workingSetSizeInBytes());
    return new ClearStorageCacheResponse(m_request.requestId(), before, after);
}

} // namespace network_message_processor_impl
