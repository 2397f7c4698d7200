/*
 * Has the session pool end the requester's session, if one is still found, and answers with an
 * empty error either way.
 */
#include "handshake_login_logout/logout_request_handler.h"

#include "response_error.h"
#include "user_session.h"
#include "user_session_pool.h"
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
    // No session found means there is nothing left to end, so the client still gets the success
    // answer.
    if (UserSession *session = userSession()) {
        // Logged before the session is ended, because the line reads the id hash and user id from
        // it.
        qInfo().noquote() << QStringLiteral("User session %1 of user %2 logs out")
                                 .arg(QString::fromLatin1(session->userSessionIdHash().toHex()))
                                 .arg(session->userId());
        // Its end is announced to the user's other clients as it goes.
        m_server->userSessionPool()->endUserSessionOnRequest(session);
    }
    return new LogoutResponse(m_request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
