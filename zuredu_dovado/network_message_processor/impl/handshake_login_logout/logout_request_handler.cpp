#include "handshake_login_logout/logout_request_handler.h"

#include "engine.h"
#include "response_error.h"
#include "user_session.h"
#include "user_session_snapshot_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>

using client_server_protocol::LogoutResponse;
using client_server_protocol::Response;
using client_server_protocol::ResponseError;

namespace network_message_processor_impl {

LogoutRequestHandler::LogoutRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *LogoutRequestHandler::handle()
{
    if (UserSession *session = userSession()) {
        qInfo().noquote() << QStringLiteral("User session %1 of user %2 logs out")
                                 .arg(QString::fromLatin1(session->userSessionIdHash().toHex()))
                                 .arg(session->userId());
        // Its stored snapshot goes in this turn, which the answer follows: a stop before the session is destroyed
        // does not bring it back. The session is destroyed on a later turn; its end is announced to the user's
        // other clients as it goes.
        m_server->engine()->userSessionSnapshotEngine()->deleteUserSessionSnapshotByUserSessionId(
            session->userSessionId());
        session->markEnding();
        session->deleteLater();
    }
    return new LogoutResponse(m_request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
