/*
 * Handles nudges, the intercom settings of a session and its VoIP token. A nudge goes out on two
 * ways, as an event to connections and as a push to devices. The intercom settings a client sends
 * are stored on its session only after filtering, and other clients read them per user through the
 * summary manager. Where the requester's session is gone, the two setters store nothing and still
 * answer without an error.
 */
#include "call/intercom_handlers.h"

#include "call/call_handler_util.h"

#include "commit_gate.h"
#include "engine.h"
#include "intercom_summary_manager.h"
#include "nudge_event.h"
#include "permission_watcher_util.h"
#include "push_notification_sender.h"
#include "tcp_connection_finder.h"
#include "user_intercom_summaries_response.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "user_to_room_relation_engine.h"
#include "zuredu_dovado.h"

#include <QPointer>

using namespace client_server_protocol;

namespace network_message_processor_impl {

SendNudgeRequestHandler::SendNudgeRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SendNudgeRequestHandler::handle()
{
    const qint64 roomId = m_request.roomId();
    // The event goes by this narrowed set, so ids in the request that are not members of the room
    // get nothing.
    const FlatSet<qint64> nudged = CallHandlerUtil::roomMembersAmong(m_server->engine(), roomId, m_request.userIds());
    TcpConnectionFinder(m_server).connectionsOfUsers(nudged.values()).sendToClients(NudgeEvent(roomId, m_userId));

    // Phones are pushed whether or not they are connected: a connected app in the background shows nothing.
    const QList<UserSession *> sessions = m_server->userSessionPool()->allByRoomIds({roomId});
    for (const UserSession *session : sessions) {
        // The conditions are tested for each session, so a user with two devices that both have a
        // token gets two pushes, and an ending session does not hold up the user's others.
        if (!session->isEnding() && !session->clientDeviceToken().isEmpty()
            && m_request.userIds().contains(session->userId())) {
            m_server->pushNotificationSender()->sendNudgePushNotification(m_userId, roomId,
                                                                          session->pushNotificationRecipient());
        }
    }
    return new SendNudgeResponse(m_request.requestId(), ResponseError());
}

SetUserIntercomSummaryRequestHandler::SetUserIntercomSummaryRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SetUserIntercomSummaryRequestHandler::handle()
{
    if (UserSession *session = userSession()) {
        // The request's values are copied here because the callback below may run after this
        // handler is done; it captures this summary and the engine, and nothing of the handler
        // itself.
        const UserIntercomSummary requested(session->userId(), m_request.listenInRoomIds(), m_request.talkToRoomIds(),
                                            m_request.watchVideoInRoomIds(), m_request.streamVideoToRoomIds());
        // The relay lets a session talk into every room of its summary, and nothing filters it again when the
        // memberships of an open turn are rolled back: it is filtered once the turn is settled, against the
        // memberships and permissions that stand then, whichever way it went.
        CommitGate::afterSettled([session = QPointer<UserSession>(session), engine = m_server->engine(), requested] {
            // The session may be destroyed before the turn is settled. The QPointer is null then,
            // and the summary is dropped with the session it was meant for.
            if (session)
                session->setUserIntercomSummary(PermissionWatcherUtil::filterUserIntercomSummary(engine, requested));
        });
    }
    // The answer does not wait for the callback: it confirms that the request was taken, not that
    // every room asked for passed the filter.
    return new SetUserIntercomSummaryResponse(m_request.requestId(), ResponseError());
}

UserIntercomSummariesRequestHandler::UserIntercomSummariesRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *UserIntercomSummariesRequestHandler::handle()
{
    // The requester chooses no users: the list comes from his own memberships, so it covers just
    // those he shares a room with, one summary for each.
    const FlatSet<qint64> roomMates = m_server->engine()->userToRoomRelationEngine()->roomMateUserIdsByUserId(m_userId);
    QList<UserIntercomSummary> summaries;
    summaries.reserve(roomMates.size());
    for (const qint64 userId : roomMates)
        summaries.append(m_server->intercomSummaryManager()->userIntercomSummaryByUserId(userId));
    return new UserIntercomSummariesResponse(m_request.requestId(), summaries);
}

SetVoIPDeviceTokenRequestHandler::SetVoIPDeviceTokenRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SetVoIPDeviceTokenRequestHandler::handle()
{
    // The token is kept on the session and not on the user, so each device sets its own and leaves
    // those of the user's other sessions alone.
    if (UserSession *session = userSession())
        session->setVoIpDeviceToken(m_request.voIPDeviceToken());
    return new SetVoIPDeviceTokenResponse(m_request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
