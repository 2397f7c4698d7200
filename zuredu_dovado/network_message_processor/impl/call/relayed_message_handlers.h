#pragma once

// The client messages that are not requests: nobody answers them, and the server passes them on to other clients
// or to the sender's session. Each relay is named by its type's row in the request registry and runs after the
// sender's session was found and prolonged and the row's rule permitted the message (a refusal reaches the sender
// as a ServerErrorEvent). Main thread only.

#include "attachment_checksum_calculation_progress_broadcast.h"
#include "camera_snapshot_broadcast.h"
#include "notify_screen_sharing_finished_command.h"
#include "remote_user_input_event.h"
#include "svc_video_frame_event_confirmation_command.h"
#include "typing_state_broadcast.h"

class TcpConnection;
class UserSession;
class ZureduDovado;

namespace network_message_processor_impl {

// Upload progress, to every session of the attachment's room (the rule: from whoever may upload it).
struct AttachmentChecksumCalculationProgressBroadcastHandler {
    static void handle(const client_server_protocol::AttachmentChecksumCalculationProgressBroadcast &broadcast,
                       ZureduDovado *server, UserSession *session, TcpConnection *connection);
};

// A user's own camera snapshot (the rule: his own), within the user's ration (CameraSnapshotRation), to everybody
// who shares a room with the user, the user's sessions included; a mate who is behind gets the newest one.
struct CameraSnapshotBroadcastHandler {
    static void handle(const client_server_protocol::CameraSnapshotBroadcast &broadcast, ZureduDovado *server,
                       UserSession *session, TcpConnection *connection);
};

// A user's own typing notice (the rule: his own, in a room where he may write), to the room's other sessions (the
// user's other sessions too).
struct TypingStateBroadcastHandler {
    static void handle(const client_server_protocol::TypingStateBroadcast &broadcast, ZureduDovado *server,
                       UserSession *session, TcpConnection *connection);
};

// The end of the sender's screen share in a room withdraws its session's remote-control grants there, whoever sends
// it: withdrawing one's own grants is always allowed.
struct ScreenSharingFinishedWithdrawal {
    static void handle(const client_server_protocol::NotifyScreenSharingFinishedCommand &command, ZureduDovado *server,
                       UserSession *session, TcpConnection *connection);
};

// Tells the room's members of the end of the sender's screen share (the sender's own session only with its
// screen-sharing echo on).
struct NotifyScreenSharingFinishedCommandHandler {
    static void handle(const client_server_protocol::NotifyScreenSharingFinishedCommand &command, ZureduDovado *server,
                       UserSession *session, TcpConnection *connection);
};

// A receiver's confirmation of a scalable camera frame, for its session's quality bookkeeping.
struct SvcVideoFrameEventConfirmationCommandHandler {
    static void handle(const client_server_protocol::SvcVideoFrameEventConfirmationCommand &command,
                       ZureduDovado *server, UserSession *session, TcpConnection *connection);
};

// The controlling user's input, to those sessions of the controlled user that granted that user control in the
// room. The rule: only the controlling user's own sessions may send it, and only while a member of the room.
struct RemoteUserInputEventHandler {
    static void handle(const client_server_protocol::RemoteUserInputEvent &event, ZureduDovado *server,
                       UserSession *session, TcpConnection *connection);
};

} // namespace network_message_processor_impl
