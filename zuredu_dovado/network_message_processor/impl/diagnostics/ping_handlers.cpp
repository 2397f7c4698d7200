/*
 * Answers client pings and hands out the round-trip times gathered from them. The time stored is
 * not measured here: the client reports it in a later ping, and TcpPingRequestHandler adds it to
 * the pingTimes of the session its connection is bound to. The other two handlers read the same
 * pingTimes back for the sessions that sessionsOfRoomMates finds.
 */
#include "diagnostics/ping_handlers.h"

#include "engine.h"
#include "ping_scores_response.h"
#include "ping_times_response.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "tcp_ping_response.h"
#include "user_session.h"
#include "user_session_id_hash.h"
#include "user_session_pool.h"
#include "user_to_room_relation_engine.h"
#include "zuredu_dovado.h"

#include <QDateTime>
#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

QList<UserSession *> sessionsOfRoomMates(ZureduDovado *server, qint64 userId)
{
    // A set, so a user who shares several rooms with the requester is looked up once.
    const FlatSet<qint64> roomMates = server->engine()->userToRoomRelationEngine()->roomMateUserIdsByUserId(userId);
    return server->userSessionPool()->allByUserIds(roomMates.values());
}

} // namespace

TcpPingRequestHandler::TcpPingRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *TcpPingRequestHandler::handle()
{
    // Built before any session is looked up, since every path below returns it: a ping without a
    // session is still answered.
    auto *response = new TcpPingResponse(m_request.requestId(), m_request.clientTimestampUtcInMillis(),
                                         QDateTime::currentMSecsSinceEpoch());
    // Made before login, the handler has no session of its own: the connection names it.
    const TcpConnection *tcpConnection = connection();
    if (!tcpConnection || tcpConnection->userSessionId().isEmpty())
        return response;
    UserSession *session = m_server->userSessionPool()->findByUserSessionId(tcpConnection->userSessionId());
    if (!session) {
        // The id resumes the session: the log names it by its hash, as everywhere.
        qCritical().noquote() << "UserSession not found by userSessionIdHash="
                + QString::fromLatin1(calculateUserSessionIdHash(tcpConnection->userSessionId()).toHex());
        return response;
    }
    // 0 counts as a time and is kept; -1 is not.
    if (m_request.previousRoundTripTimeInMillis() >= 0)
        session->pingTimes().addPingTime(m_request.previousRoundTripTimeInMillis());
    return response;
}

PingScoresRequestHandler::PingScoresRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *PingScoresRequestHandler::handle()
{
    PingScoresResponse::PingScores scores;
    const QList<UserSession *> sessions = sessionsOfRoomMates(m_server, m_userId);
    for (const UserSession *session : sessions) {
        // A session can outlast its connection, so being in the pool is not enough: a room mate
        // without a connection is left out rather than given a score of 0.
        if (m_server->tcpConnectionPool()->firstByUserSessionId(session->userSessionId()))
            scores.insert(session->userId(), session->pingTimes().pingScore());
    }
    return new PingScoresResponse(m_request.requestId(), scores);
}

PingTimesRequestHandler::PingTimesRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *PingTimesRequestHandler::handle()
{
    PingTimesResponse::PingTimesByKey times;
    const QList<UserSession *> sessions = sessionsOfRoomMates(m_server, m_userId);
    // No connection is asked for here: of two room mates with one session each, one of them
    // disconnected, both appear in the times but only one in the scores.
    for (const UserSession *session : sessions)
        times.insert(session->userId(), session->pingTimes().lastPingTimes(m_request.maxPingTimesCount()));
    return new PingTimesResponse(m_request.requestId(), times);
}

} // namespace network_message_processor_impl
