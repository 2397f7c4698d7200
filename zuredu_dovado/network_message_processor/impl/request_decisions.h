/*
 * Declares the checks that the registry's Decision rule runs on a logged-in user's message,
 * already cast to its own class. Those that take RuleInputs can also reach the session pool and
 * the server's settings; the others get only the requester's id and the engine. Some return a
 * Permission, which Decision turns into a RuleVerdict. A refusal then goes through
 * hidingUnseenSubjects, so the wording chosen here may not be the one the client reads. No state
 * is kept between calls.
 */
#pragma once

// The permission decisions of their own that rows of the request registry name (request_registry.cpp): for the
// types whose answer depends on more than one watcher built from the message's fields, or on more than the engine.
// Each judges one message for one logged-in requester and has no effect besides its look-ups.

#include "request_registry.h"

class Engine;

namespace client_server_protocol {
class AddUserToPublicRoomRequest;
class AddUserToPublicRoomsRequest;
class AttachmentChecksumCalculationProgressBroadcast;
class AttachmentsRequest;
class CameraSnapshotBroadcast;
class CreateAttachmentRequest;
class CreateTextMessageRequest;
class DeleteTextMessageRequest;
class DeleteUserSessionRequest;
class KeyFrameForScreenSharingRequiredRequest;
class RemoteUserInputEvent;
class SetAttachmentThumbnailRequest;
class SetRemoteControlEnabledRequest;
class SetTextMessagesReadTimestampsRequest;
class SetTextMessageUserReactionRequest;
class SetUserAdminRoleRequest;
class SetUserStatusRequest;
class TypingStateBroadcast;
class SimulateServerCrashRequest;
class UpdateTextMessageRequest;
class UserSessionInfosRequest;
} // namespace client_server_protocol

namespace network_message_processor_impl::request_decisions {

// Text messages.
RuleVerdict createTextMessage(const client_server_protocol::CreateTextMessageRequest &request, qint64 requester,
                              Engine *engine);
RuleVerdict deleteTextMessage(const client_server_protocol::DeleteTextMessageRequest &request, qint64 requester,
                              Engine *engine);
// Stops at the first message the requester may see, so the look-ups run through the whole list
// only when it ends in a refusal. Three ids with two timestamps come back as limited without any
// look-up.
RuleVerdict setTextMessagesReadTimestamps(const client_server_protocol::SetTextMessagesReadTimestampsRequest &request,
                                          qint64 requester, Engine *engine);
// The stored message is loaded first because its type picks the watcher: a changed type is handed
// over for judging as well, an unchanged one is not.
Permission updateTextMessage(const client_server_protocol::UpdateTextMessageRequest &request, qint64 requester,
                             Engine *engine);
RuleVerdict setTextMessageUserReaction(const client_server_protocol::SetTextMessageUserReactionRequest &request,
                                       qint64 requester, Engine *engine);
// The right to write in the room is checked before the sender's id, so a requester who fails both
// gets the watcher's denial.
RuleVerdict typingState(const client_server_protocol::TypingStateBroadcast &broadcast, qint64 requester,
                        Engine *engine);

// Attachments.
Permission attachments(const client_server_protocol::AttachmentsRequest &request, qint64 requester, Engine *engine);
// A message with text counts as just written at an age of 14999 ms and as an existing one at 15000
// ms, or when its creation time lies in the future. One without text takes the new-message watcher
// at any age.
Permission createAttachment(const client_server_protocol::CreateAttachmentRequest &request, qint64 requester,
                            Engine *engine);
Permission setAttachmentThumbnail(const client_server_protocol::SetAttachmentThumbnailRequest &request,
                                  qint64 requester, Engine *engine);
// May return a limited verdict, so its row must state LimitsTheAnswer; as Judges it would trip the
// assertion in judgeMessage.
RuleVerdict attachmentChecksumCalculationProgress(
    const client_server_protocol::AttachmentChecksumCalculationProgressBroadcast &broadcast, qint64 requester,
    Engine *engine);

// Users, sessions and memberships.
RuleVerdict deleteUserSession(const client_server_protocol::DeleteUserSessionRequest &request,
                              const RuleInputs &inputs);
Permission userSessionInfos(const client_server_protocol::UserSessionInfosRequest &request, qint64 requester,
                            Engine *engine);
Permission setUserAdminRole(const client_server_protocol::SetUserAdminRoleRequest &request, qint64 requester,
                            Engine *engine);
Permission setUserStatus(const client_server_protocol::SetUserStatusRequest &request, qint64 requester, Engine *engine);
Permission addUserToPublicRoom(const client_server_protocol::AddUserToPublicRoomRequest &request, qint64 requester,
                               Engine *engine);
// The row's cap refuses an overlong room list whole, whereas the one for attachments cuts its list
// to the first entries.
Permission addUserToPublicRooms(const client_server_protocol::AddUserToPublicRoomsRequest &request, qint64 requester,
                                Engine *engine);

// Diagnostics.
RuleVerdict simulateServerCrash(const client_server_protocol::SimulateServerCrashRequest &request,
                                const RuleInputs &inputs);

// Calls and media.
Permission
keyFrameForScreenSharingRequired(const client_server_protocol::KeyFrameForScreenSharingRequiredRequest &request,
                                 qint64 requester, Engine *engine);
// An empty user list is granted without asking about the room, so someone who has left it can
// still withdraw his grants.
Permission setRemoteControlEnabled(const client_server_protocol::SetRemoteControlEnabledRequest &request,
                                   qint64 requester, Engine *engine);
// The engine is not used, but Decision passes it to every function that does not take RuleInputs.
RuleVerdict cameraSnapshot(const client_server_protocol::CameraSnapshotBroadcast &broadcast, qint64 requester,
                           Engine *engine);
Permission remoteUserInput(const client_server_protocol::RemoteUserInputEvent &event, qint64 requester, Engine *engine);

} // namespace network_message_processor_impl::request_decisions
