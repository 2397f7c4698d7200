/*
 * Relays screen frames and key frame requests, and records who may control a publisher's machine.
 * The first two leave no state here; the grants are stored in the requester's session, where
 * RemoteUserInputEventHandler checks them for each input event. Each handler answers with a
 * default ResponseError, even if nobody was reached.
 */
#include "call/screen_sharing_handlers.h"

#include "call/call_handler_util.h"

#include "key_frame_for_screen_sharing_required_event.h"
#include "permission.h"
#include "remote_control_access_keeper.h"
#include "requester_standing.h"
#include "screen_video_frame_event.h"
#include "tcp_connection_finder.h"
#include "user_session.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

SendScreenVideoFrameRequestHandler::SendScreenVideoFrameRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SendScreenVideoFrameRequestHandler::handle()
{
    // Without a session there is no publisher to name in the event, so the frame goes to nobody,
    // yet the request is still answered.
    if (const UserSession *session = userSession()) {
        TcpConnectionList recipients = TcpConnectionFinder(m_server).connectionsOfRoomMembers(m_request.roomId());
        if (!session->userSessionDiagnosticSettings().isScreenSharingEchoEnabled())
            recipients.removeAllByUserSessionId(session->userSessionId());
        recipients.sendToClients(
            ScreenVideoFrameEvent(m_request.roomId(), session->userId(), m_request.screenVideoFrameData()));
    }
    return new SendScreenVideoFrameResponse(m_request.requestId(), ResponseError());
}

KeyFrameForScreenSharingRequiredRequestHandler::KeyFrameForScreenSharingRequiredRequestHandler(
    const RequestType &request)
    : m_request(request)
{
}

Response *KeyFrameForScreenSharingRequiredRequestHandler::handle()
{
    // Addressed to the publisher as a user, so each of his sessions may be asked; the room id in
    // the event tells which share is meant.
    TcpConnectionFinder(m_server)
        .connectionsOfUser(m_request.screenPublisherUserId())
        .sendToClients(KeyFrameForScreenSharingRequiredEvent(m_request.roomId()));
    return new KeyFrameForScreenSharingRequiredResponse(m_request.requestId(), ResponseError());
}

SetRemoteControlEnabledRequestHandler::SetRemoteControlEnabledRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SetRemoteControlEnabledRequestHandler::handle()
{
    const qint64 roomId = m_request.roomId();
    Engine *engine = m_server->engine();
    if (UserSession *session = userSession()) {
        // Filtered before storing: with members 3, 5 and 8 in the room, a request for 5, 8 and 20
        // stores 5 and 8. An empty list leaves nobody with control.
        session->remoteControlAccessKeeper()->setEnabledUserIds(
            roomId, CallHandlerUtil::roomMembersAmong(engine, roomId, m_request.enabledUserIds()));
    }
    return new SetRemoteControlEnabledResponse(m_request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
