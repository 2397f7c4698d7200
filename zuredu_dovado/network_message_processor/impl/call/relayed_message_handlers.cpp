/*
 * Passes one-way client messages on: a handler works out whom the message concerns, then sends it
 * to a list of connections or changes state kept on the sender's session. Recipients are looked up
 * anew for each message, so a change of membership or of grants counts from the next one. The
 * handlers hold nothing themselves; what lasts between messages lives in the sessions and in the
 * server's snapshot ration. Remote input depends on the grants in a session's
 * remoteControlAccessKeeper, which the withdrawal at the end of a screen share clears for that
 * room.
 */
#include "call/relayed_message_handlers.h"

#include "call/call_handler_util.h"
#include "call/camera_snapshot_ration.h"

#include "attachment.h"
#include "attachment_checksum_calculation_progress_broadcast.h"
#include "attachment_engine.h"
#include "camera_snapshot_broadcast.h"
#include "engine.h"
#include "notify_screen_sharing_finished_command.h"
#include "permission.h"
#include "remote_control_access_keeper.h"
#include "remote_user_input_event.h"
#include "screen_sharing_finished_event.h"
#include "server_error_event.h"
#include "svc_video_frame_event_confirmation_command.h"
#include "svc_video_quality_manager.h"
#include "tcp_connection.h"
#include "tcp_connection_finder.h"
#include "typing_state_broadcast.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "user_to_room_relation_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

void AttachmentChecksumCalculationProgressBroadcastHandler::handle(
    const AttachmentChecksumCalculationProgressBroadcast &broadcast, ZureduDovado *server, UserSession *,
    TcpConnection *)
{
    // The row lets through only progress of an attachment of a room of the sender's.
    const Attachment attachment =
        server->engine()->attachmentEngine()->attachmentByAttachmentId(broadcast.attachmentId());
    // The room is read from the stored attachment, found by the id in the broadcast. The sender's
    // own connections are not taken out of the list.
    TcpConnectionFinder(server).connectionsOfRoomMembers(attachment.roomId()).sendToClients(broadcast);
}

void CameraSnapshotBroadcastHandler::handle(const CameraSnapshotBroadcast &broadcast, ZureduDovado *server,
                                            UserSession *session, TcpConnection *)
{
    // The ration is charged by user and image size, so all the sessions of a user draw on the same
    // one. Asking it first spares a refused snapshot the lookup of the room mates.
    if (!CameraSnapshotRation::of(server)->admit(session->userId(), broadcast.cameraSnapshotImageData().size()))
        return;
    // A set, so a mate who shares three rooms with the user is still addressed once. The key below
    // joins the message type with the sender's id: a waiting snapshot of user 7 is replaced by a
    // newer one of user 7, never by one of user 8.
    const FlatSet<qint64> roomMates =
        server->engine()->userToRoomRelationEngine()->roomMateUserIdsByUserId(session->userId());
    // A mate who is behind is sent the user's newest snapshot in place of the older one still waiting for him.
    TcpConnectionFinder(server)
        .connectionsOfUsers(roomMates.values())
        .sendLatestToClients(broadcast, {NetworkMessageType::CameraSnapshotBroadcast, session->userId()});
}

void TypingStateBroadcastHandler::handle(const TypingStateBroadcast &broadcast, ZureduDovado *server,
                                         UserSession *session, TcpConnection *)
{
    TcpConnectionList recipients = TcpConnectionFinder(server).connectionsOfRoomMembers(broadcast.roomId());
    // Removed by session and not by user: if user 5 types in session A, his session B still gets
    // the notice.
    recipients.removeAllByUserSessionId(session->userSessionId());
    recipients.sendToClients(broadcast);
}

void ScreenSharingFinishedWithdrawal::handle(const NotifyScreenSharingFinishedCommand &command, ZureduDovado *,
                                             UserSession *session, TcpConnection *)
{
    session->remoteControlAccessKeeper()->disableForRoom(command.roomId());
}

void NotifyScreenSharingFinishedCommandHandler::handle(const NotifyScreenSharingFinishedCommand &command,
                                                       ZureduDovado *server, UserSession *session, TcpConnection *)
{
    TcpConnectionList recipients = TcpConnectionFinder(server).connectionsOfRoomMembers(command.roomId());
    if (!session->userSessionDiagnosticSettings().isScreenSharingEchoEnabled())
        recipients.removeAllByUserSessionId(session->userSessionId());
    // The user id comes from the session and not from the command, so a client can end only its
    // own user's share in the eyes of the others.
    recipients.sendToClients(ScreenSharingFinishedEvent(command.roomId(), session->userId()));
}

void SvcVideoFrameEventConfirmationCommandHandler::handle(const SvcVideoFrameEventConfirmationCommand &command,
                                                          ZureduDovado *, UserSession *session, TcpConnection *)
{
    // The confirming session is the one that received the frame. Its manager is the same one that
    // TransmitSvcVideoFrameRequestHandler asks before sending that session the next frame.
    session->svcVideoQualityManager()->onSvcVideoFrameEventConfirmation(command);
}

void RemoteUserInputEventHandler::handle(const RemoteUserInputEvent &event, ZureduDovado *server, UserSession *,
                                         TcpConnection *)
{
    const TcpConnectionFinder finder(server);
    TcpConnectionList recipients;
    const QList<UserSession *> slaveSessions = server->userSessionPool()->allByUserId(event.slaveUserId());
    for (const UserSession *slaveSession : slaveSessions) {
        // Grants belong to a session and a room. If user 9 granted user 4 control in room 12 from
        // session A only, input of user 4 for room 12 reaches A but not session B, and input for
        // room 13 reaches neither.
        if (!slaveSession->remoteControlAccessKeeper()->isRemoteControlEnabled(event.masterUserId(), event.roomId()))
            continue;
        // One connection per session, so that the same input does not arrive there twice. A
        // session without a connection is passed over, and the input is not kept for it.
        if (TcpConnection *slaveConnection = finder.firstConnectionOfUserSession(slaveSession->userSessionId()))
            recipients.append(slaveConnection);
    }
    recipients.sendToClients(event);
}

} // namespace network_message_processor_impl
