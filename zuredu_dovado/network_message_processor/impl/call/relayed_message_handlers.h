#pragma once

// The client messages that are not requests: nobody answers them, and the server passes them on to other clients
// or to the sender's session. Each relay runs after the sender's session was found and prolonged and the message
// was permitted; a refusal reaches the sender as a ServerErrorEvent. Main thread only.

class TcpConnection;
class UserSession;
class ZureduDovado;

namespace client_server_protocol {
class AttachmentChecksumCalculationProgressBroadcast;
class CameraSnapshotBroadcast;
class NetworkMessage;
class NotifyScreenSharingFinishedCommand;
class RemoteUserInputEvent;
class SvcVideoFrameEventConfirmationCommand;
class TypingStateBroadcast;
} // namespace client_server_protocol

namespace network_message_processor_impl {

// Relays the message when it is of one of the relayed types and answers true; false for every other type.
bool relayNetworkMessage(const client_server_protocol::NetworkMessage &networkMessage, ZureduDovado *server,
                         UserSession *session, TcpConnection *connection);

// Upload progress, to every session of the attachment's room, from whoever may upload it.
struct AttachmentChecksumCalculationProgressBroadcastHandler {
    static void handle(const client_server_protocol::AttachmentChecksumCalculationProgressBroadcast &broadcast,
                       ZureduDovado *server, UserSession *session, TcpConnection *connection);
};

// A user's own camera snapshot, to everybody who shares a room with the user, the user's sessions included.
struct CameraSnapshotBroadcastHandler {
    static void handle(const client_server_protocol::CameraSnapshotBroadcast &broadcast, ZureduDovado *server,
                       UserSession *session, TcpConnection *connection);
};

// A user's own typing notice, to the room's other sessions (the user's other sessions too).
struct TypingStateBroadcastHandler {
    static void handle(const client_server_protocol::TypingStateBroadcast &broadcast, ZureduDovado *server,
                       UserSession *session, TcpConnection *connection);
};

// Ends the sender's screen share in a room: its remote-control grants there are withdrawn, and the room's members
// are told (the sender's own session only with its screen-sharing echo on).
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
// room. Only the controlling user's own sessions may send it, and only while a member of the room.
struct RemoteUserInputEventHandler {
    static void handle(const client_server_protocol::RemoteUserInputEvent &event, ZureduDovado *server,
                       UserSession *session, TcpConnection *connection);
};

} // namespace network_message_processor_impl
