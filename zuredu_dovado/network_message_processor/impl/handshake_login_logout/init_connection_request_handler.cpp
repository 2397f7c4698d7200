/*
 * Resumes a user session on a new connection: the session is looked up by the id the client sends,
 * ConnectionBinding decides whether the connection may take it, and only then is it bound. Each
 * failure returns before the binding, so a refused request leaves the connection as it was.
 */
#include "handshake_login_logout/init_connection_request_handler.h"

#include "handshake_login_logout/connection_binding.h"

#include "init_connection_response.h"
#include "tcp_connection.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QDebug>

using client_server_protocol::InitConnectionResponse;
using client_server_protocol::Response;

namespace network_message_processor_impl {

InitConnectionRequestHandler::InitConnectionRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *InitConnectionRequestHandler::handle()
{
    using Status = InitConnectionResponse::Status;
    const quint32 requestId = m_request.requestId();
    if (m_request.userSessionId().isEmpty())
        return new InitConnectionResponse(requestId, Status::UserSessionNotFoundError);
    UserSession *session = m_server->userSessionPool()->findServingByUserSessionId(m_request.userSessionId());
    // An unknown id gets the same status as an empty one.
    if (!session)
        return new InitConnectionResponse(requestId, Status::UserSessionNotFoundError);

    if (TcpConnection *connection = this->connection()) {
        const ConnectionBinding binding(connection, m_server);
        // Any id already on the connection refuses the request, even the id of the same session or
        // of one that has ended.
        if (!binding.mayBind()) {
            // Limits the log line only; the refusal is answered either way.
            if (admitLogLine())
                qWarning().noquote() << QStringLiteral("A connection initialisation for session %1 is refused: the "
                                                       "connection is bound to %2 session")
                                            .arg(QString::fromLatin1(session->userSessionIdHash().toHex()),
                                                 binding.isBoundToLiveUserSession() ? QStringLiteral("a live")
                                                                                    : QStringLiteral("an ended"));
            return new InitConnectionResponse(requestId, Status::UnknownError);
        }
        // Done before the answer is returned, so that a client told of success is already bound.
        binding.bind(session->userSessionId());
    }
    return new InitConnectionResponse(requestId, Status::Success);
}

} // namespace network_message_processor_impl
