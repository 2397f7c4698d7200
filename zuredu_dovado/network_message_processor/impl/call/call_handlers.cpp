/*
 * Passes the steps of a voice call on between its parties. Starting a call narrows the callees to
 * room members who are not yet in the call, then takes each of their sessions either to the list
 * of connections to ring or to a VoIP push. Accepting and ending need no such choice and send
 * their event at once. No handler keeps anything for the next step, so the later requests must
 * themselves name the room and the call's initiator.
 */
#include "call/call_handlers.h"

#include "call/call_handler_util.h"

#include "call_accepted_event.h"
#include "call_ended_event.h"
#include "incoming_call_event.h"
#include "intercom_summary_manager.h"
#include "push_notification_sender.h"
#include "start_call_response.h"
#include "tcp_connection.h"
#include "tcp_connection_finder.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

StartCallRequestHandler::StartCallRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *StartCallRequestHandler::handle()
{
    qDebug().noquote() << m_request.toString();
    // The event and the push both name the caller through this session, so without it nobody is
    // rung. The empty map returned then looks the same to the client as the one after a call that
    // rang.
    const UserSession *callerSession = userSession();
    if (!callerSession) {
        qCritical() << "Requester session not found";
        return new StartCallResponse(m_request.requestId(), QMap<qint64, StartCallError>());
    }

    const qint64 roomId = m_request.roomId();
    // For example, of the callees 4, 7 and 9 with 9 outside the room, 4 and 7 remain; if 7 already
    // listens in the room, only the sessions of 4 are rung.
    const FlatSet<qint64> members =
        CallHandlerUtil::roomMembersAmong(m_server->engine(), roomId, m_request.calleeUserIds());
    // Every callee gets the same event: it is handed over once for all, each socket worker woken once.
    TcpConnectionList ringingConnections;
    for (const qint64 calleeUserId : members) {
        const UserIntercomSummary summary =
            m_server->intercomSummaryManager()->userIntercomSummaryByUserId(calleeUserId);
        // One direction is enough to count as being in the call. The summary is the user's, not a
        // session's, so being in the call on one device keeps the others from ringing.
        if (summary.roomIdsToReceiveAudioFrom().contains(roomId) || summary.roomIdsToStreamAudioTo().contains(roomId))
            continue;
        const QList<UserSession *> calleeSessions = m_server->userSessionPool()->allByUserId(calleeUserId);
        for (const UserSession *calleeSession : calleeSessions)
            ringSession(roomId, callerSession, calleeSession, &ringingConnections);
    }
    // The pushes have gone out during the loop by now; the connections were only collected there
    // and get the event here.
    ringingConnections.sendToClients(IncomingCallEvent(roomId, callerSession->userId()));
    // The map of callee results stays empty: the caller learns who answers from the answers.
    return new StartCallResponse(m_request.requestId(), QMap<qint64, StartCallError>());
}

bool StartCallRequestHandler::ringSession(qint64 roomId, const UserSession *callerSession,
                                          const UserSession *calleeSession, TcpConnectionList *ringingConnections)
{
    // A session that is ending rings nowhere: it has no connection to ring, and its device is not pushed either.
    if (calleeSession->isEnding())
        return false;
    // The choice is made per session: a callee with a connected desktop and an unconnected phone
    // gets the event on the one and a push on the other, if the phone has a token.
    TcpConnection *connection =
        TcpConnectionFinder(m_server).firstConnectionOfUserSession(calleeSession->userSessionId());
    if (!connection)
        return sendVoIPPushNotification(roomId, callerSession, calleeSession);

    qDebug().nospace() << "Sending IncomingCallEvent to user " << calleeSession->userId()
                       << " for incoming call from user " << callerSession->userId() << " in room " << roomId;
    // Nothing is sent yet: true means that the connection has joined the list, which handle()
    // sends to afterwards.
    ringingConnections->append(connection);
    return true;
}

bool StartCallRequestHandler::sendVoIPPushNotification(qint64 roomId, const UserSession *callerSession,
                                                       const UserSession *calleeSession)
{
    // Without a token there is nowhere to push to, and the session is passed over without a log
    // line.
    if (calleeSession->deviceTokenForVoIpPush().isEmpty())
        return false;
    m_server->pushNotificationSender()->sendVoIPPushNotification(roomId, callerSession->userId(),
                                                                 calleeSession->pushNotificationRecipient());
    qDebug().nospace() << "Sent VoIP push notification to user " << calleeSession->userId()
                       << " for incoming call from user " << callerSession->userId() << " in room " << roomId;
    return true;
}

AcceptCallRequestHandler::AcceptCallRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *AcceptCallRequestHandler::handle()
{
    // If user 7 accepts a call that user 3 began, the connections of 3 get the event with 7 as the
    // one who accepted and 3 as the initiator.
    TcpConnectionFinder(m_server)
        .connectionsOfUser(m_request.callInitiatorUserId())
        .sendToClients(CallAcceptedEvent(m_request.roomId(), m_userId, m_request.callInitiatorUserId()));
    return new AcceptCallResponse(m_request.requestId(), ResponseError());
}

EndCallRequestHandler::EndCallRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *EndCallRequestHandler::handle()
{
    qDebug().noquote() << m_request.toString();
    // The event carries both the user who ended the call and the one who began it, as they may
    // differ.
    TcpConnectionFinder(m_server)
        .connectionsOfRoomMembers(m_request.roomId())
        .sendToClients(
            CallEndedEvent(m_request.roomId(), m_userId, m_request.callEndReason(), m_request.callInitiatorUserId()));
    return new EndCallResponse(m_request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
