/*
 * Answers two requests about user sessions through the server's session pool: one lists the
 * sessions of a user id, the other ends the session found by an id hash. Each handler keeps its
 * own copy of the request, so the answer can carry the request's id whenever it is built. Neither
 * method checks permission itself.
 */
#include "user/user_session_request_handlers.h"

#include "engine.h"
#include "permission.h"
#include "requester_standing.h"
#include "user.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_infos_response.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

UserSessionInfosRequestHandler::UserSessionInfosRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *UserSessionInfosRequestHandler::handle()
{
    // A user id without sessions gives an empty list and a default ResponseError, not a failure.
    const QList<UserSession *> sessions = m_server->userSessionPool()->allByUserId(m_request.userId());
    QList<UserSessionInfo> infos;
    infos.reserve(sessions.size());
    for (const UserSession *session : sessions)
        infos.append(session->toUserSessionInfo());
    return new UserSessionInfosResponse(m_request.requestId(), ResponseError(), m_request.userId(),
                                        UserSessionInfoList(infos));
}

Response *UserSessionInfosRequestHandler::failureResponse(const ResponseError &failure) const
{
    // The list is empty here too, so only the error tells a failure from a user without sessions.
    return new UserSessionInfosResponse(m_request.requestId(), failure, m_request.userId(), UserSessionInfoList());
}

DeleteUserSessionRequestHandler::DeleteUserSessionRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *DeleteUserSessionRequestHandler::handle()
{
    UserSession *session = m_server->userSessionPool()->findByUserSessionIdHash(m_request.userSessionIdHash());
    // An unknown hash is answered like a finished deletion, so repeating the request does no harm.
    if (!session)
        return new DeleteUserSessionResponse(m_request.requestId(), ResponseError());

    // Logged before the session is ended, while its user id can still be read from it.
    qInfo().noquote().nospace() << "UserSession " << m_request.userSessionIdHash().toHex() << " of userId "
                                << session->userId() << " deleted on request of userId " << m_userId;
    m_server->userSessionPool()->endUserSessionOnRequest(session);
    return new DeleteUserSessionResponse(m_request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
