#include "request_decisions.h"

#include "text_message/text_message_handler_util.h"

#include "attachment_permission_watchers.h"
#include "call_media_permission_watchers.h"
#include "flat_set.h"
#include "requester_standing.h"
#include "room_permission_watchers.h"
#include "text_message_permission_watchers.h"
#include "user_admin_permission_watchers.h"

#include "attachment.h"
#include "attachment_engine.h"
#include "engine.h"
#include "engine_text.h"
#include "text_message.h"
#include "text_message_engine.h"
#include "user.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_pool.h"

#include "add_user_to_public_room_request.h"
#include "add_user_to_public_rooms_request.h"
#include "attachment_checksum_calculation_progress_broadcast.h"
#include "attachments_request.h"
#include "camera_snapshot_broadcast.h"
#include "create_attachment_request.h"
#include "create_text_message_request.h"
#include "delete_text_message_request.h"
#include "delete_user_session_request.h"
#include "key_frame_for_screen_sharing_required_request.h"
#include "remote_user_input_event.h"
#include "set_attachment_thumbnail_request.h"
#include "set_remote_control_enabled_request.h"
#include "set_text_message_user_reaction_request.h"
#include "set_text_messages_read_timestamps_request.h"
#include "set_user_admin_role_request.h"
#include "set_user_status_request.h"
#include "simulate_server_crash_request.h"
#include "typing_state_broadcast.h"
#include "update_text_message_request.h"
#include "user_session_infos_request.h"

#include <QDateTime>

using namespace client_server_protocol;

namespace network_message_processor_impl::request_decisions {

namespace {

// A broadcast names its sender, and the others show that name: nobody speaks in another user's name.
const QString kUserIdMismatch = QStringLiteral("session->userId() != broadcast.userId()");

bool isTextMessageVisible(qint64 textMessageId, qint64 requester, Engine *engine)
{
    const TextMessage textMessage = engine->textMessageEngine()->textMessageByTextMessageId(textMessageId);
    return !textMessage.isNull() && RequesterStanding::isRoomMember(engine, requester, textMessage.roomId());
}

} // namespace

// A message with text written this long ago or less still counts as the one being written: a client sends the
// text first and the files right after it.
constexpr qint64 NewTextMessageWindowMillis = 15000;

Permission createAttachment(const CreateAttachmentRequest &request, qint64 requester, Engine *engine)
{
    TextMessageEngine *textMessages = engine->textMessageEngine();
    // -1 names the requester's own latest message in the room: the one he has just sent.
    const TextMessage textMessage = request.textMessageId() == CreateAttachmentRequest::LatestTextMessageOfUser
        ? textMessages->latestTextMessageByUserIdAndRoomId(requester, request.roomId())
        : textMessages->textMessageByTextMessageId(request.textMessageId());
    if (textMessage.isNull())
        return Permission::denied(EngineText::textMessageNotFound(request.textMessageId()));

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 created = textMessage.createdUtcMillis();
    const bool isJustWritten = created <= now && created > now - NewTextMessageWindowMillis;
    if (textMessage.text().isEmpty() || isJustWritten) {
        // Still the message being written; the stored-message form of the watcher also keeps another member's
        // fresh message his own.
        return CreateAttachmentWithNewTextMessagePermissionWatcher(textMessage.textMessageId(), requester, engine)
            .permission();
    }
    return CreateAttachmentForExistingTextMessagePermissionWatcher(request.textMessageId(), requester, engine)
        .permission();
}

// A comment under a message the requester may not see is refused as one under a missing message, as every
// refusal about what he may not see is (unseen_subjects.h).
RuleVerdict createTextMessage(const CreateTextMessageRequest &request, qint64 requester, Engine *engine)
{
    const bool isDiscussion = request.parentTextMessageId() > 0;
    // A message without text carries files only, so sending files must be allowed as well.
    if (request.text().isEmpty()) {
        const Permission files =
            CreateAttachmentWithNewTextMessagePermissionWatcher(request.roomId(), isDiscussion, requester, engine)
                .permission();
        if (!files.isGranted())
            return files;
    }
    return CreateTextMessagePermissionWatcher(request.roomId(), isDiscussion, request.textMessageType(), requester,
                                              engine)
        .permission();
}

RuleVerdict deleteTextMessage(const DeleteTextMessageRequest &request, qint64 requester, Engine *engine)
{
    return DeleteTextMessagePermissionWatcher(request.textMessageId(), requester, engine).permission();
}

// The engine keeps the marks of the messages the requester may see and names the others in the answer, which is
// so limited. A request that names none he may see is refused whole, in the engine's words for the framed client
// and as a missing message elsewhere. A request the handler refuses for its form is left to the handler.
RuleVerdict setTextMessagesReadTimestamps(const SetTextMessagesReadTimestampsRequest &request, qint64 requester,
                                          Engine *engine)
{
    const QList<qint64> &textMessageIds = request.textMessageIds();
    const qsizetype timestampCount = request.readTimestamps().size();
    if (textMessageIds.isEmpty() || textMessageIds.size() > TextMessageHandlerUtil::MaxIdCount
        || (timestampCount != 0 && timestampCount != textMessageIds.size()))
        return RuleVerdict::limited();
    const FlatSet<qint64> named(textMessageIds);
    QStringList refusedIds;
    for (const qint64 textMessageId : named) {
        if (isTextMessageVisible(textMessageId, requester, engine))
            return RuleVerdict::limited();
        refusedIds.append(QString::number(textMessageId));
    }
    return RuleVerdict::refusedWith(Permission::denied(EngineText::textMessageNotFound(named.values().first())),
                                    EngineText::readMarksNotSet(requester, refusedIds));
}

Permission updateTextMessage(const UpdateTextMessageRequest &request, qint64 requester, Engine *engine)
{
    const TextMessage textMessage = engine->textMessageEngine()->textMessageByTextMessageId(request.textMessageId());
    if (textMessage.isNull())
        return Permission::denied(EngineText::textMessageNotFound(request.textMessageId()));
    if (request.textMessageType() == textMessage.textMessageType())
        return UpdateTextMessagePermissionWatcher(request.textMessageId(), requester, engine).permission();
    return UpdateTextMessagePermissionWatcher(request.textMessageId(), request.textMessageType(), requester, engine)
        .permission();
}

// Reacting shows that one has read the message: it takes the right to read the room's messages. A message that
// is not there is the handler's to answer, as for every property change.
RuleVerdict setTextMessageUserReaction(const SetTextMessageUserReactionRequest &request, qint64 requester,
                                       Engine *engine)
{
    const TextMessage textMessage = engine->textMessageEngine()->textMessageByTextMessageId(request.textMessageId());
    if (textMessage.isNull())
        return Permission::granted();
    // Reacting shows that one has read the message: it takes the right to read the room's messages. A message the
    // requester may not read is answered as a missing one, so that the answer does not tell which ids exist.
    if (!ReadRoomContentPermissionWatcher(textMessage.roomId(), requester, engine).permission().isGranted())
        return RuleVerdict::refusedWith(EngineText::textMessageNotFound(request.textMessageId()));
    return Permission::granted();
}

RuleVerdict typingState(const TypingStateBroadcast &broadcast, qint64 requester, Engine *engine)
{
    const Permission permission =
        CreateTextMessagePermissionWatcher(broadcast.roomId(), false, requester, engine).permission();
    if (!permission.isGranted())
        return permission;
    if (broadcast.userId() != requester)
        return RuleVerdict::refusedWith(kUserIdMismatch);
    return permission;
}

// One's own sessions, or anybody's for an active administrator: whose session it is, the session pool tells. A
// session that is gone is nobody's; its deletion is answered as done.
RuleVerdict deleteUserSession(const DeleteUserSessionRequest &request, const RuleInputs &inputs)
{
    const UserSession *session =
        inputs.sessionPool ? inputs.sessionPool->findByUserSessionIdHash(request.userSessionIdHash()) : nullptr;
    if (!session || session->userId() == inputs.requesterUserId
        || RequesterStanding::isActiveAdmin(inputs.engine, inputs.requesterUserId))
        return Permission::granted();
    return Permission::denied();
}

// An active administrator's, on a server started to allow it.
RuleVerdict simulateServerCrash(const SimulateServerCrashRequest &, const RuleInputs &inputs)
{
    const Permission admin = AdminActionPermissionWatcher(inputs.requesterUserId, inputs.engine).permission();
    if (!admin.isGranted())
        return admin;
    if (!inputs.isCrashSimulationAllowed)
        return RuleVerdict::refusedWith(QStringLiteral("Crash simulation is not allowed on this server."));
    return Permission::granted();
}

Permission userSessionInfos(const UserSessionInfosRequest &request, qint64 requester, Engine *engine)
{
    if (request.userId() == requester || RequesterStanding::isActiveAdmin(engine, requester))
        return Permission::granted();
    return Permission::denied();
}

Permission attachments(const AttachmentsRequest &request, qint64 requester, Engine *engine)
{
    return DownloadAttachmentPermissionWatcher(request.attachmentIds().values(), requester, engine).permission();
}

Permission setUserAdminRole(const SetUserAdminRoleRequest &request, qint64 requester, Engine *engine)
{
    return SetUserAdminRolePermissionWatcher(request.userId(), requester, request.isAdmin(), engine).permission();
}

Permission setUserStatus(const SetUserStatusRequest &request, qint64 requester, Engine *engine)
{
    return SetUserStatusPermissionWatcher(request.userId(), UserStatus::allValues(), request.userStatus(), requester,
                                          engine)
        .permission();
}

// The thumbnail is part of the upload: the same people may set it, and a missing attachment is refused as the
// upload refuses it, in the same words as one the requester may not see.
Permission setAttachmentThumbnail(const SetAttachmentThumbnailRequest &request, qint64 requester, Engine *engine)
{
    return UploadAttachmentPermissionWatcher(request.attachmentId(), requester, engine).permission();
}

// Progress of an upload that the sender may not make would be a false report to the whole room. Progress of an
// attachment that is not there, or of one in a room the sender is not in, reaches nobody: either way he hears
// nothing back, so that nothing tells him which ids exist there.
RuleVerdict attachmentChecksumCalculationProgress(const AttachmentChecksumCalculationProgressBroadcast &broadcast,
                                                  qint64 requester, Engine *engine)
{
    const Attachment attachment = engine->attachmentEngine()->attachmentByAttachmentId(broadcast.attachmentId());
    if (attachment.isNull() || !RequesterStanding::isRoomMember(engine, requester, attachment.roomId()))
        return RuleVerdict::limited();
    return UploadAttachmentPermissionWatcher(broadcast.attachmentId(), requester, engine).permission();
}

// The target must exist: the check of the target user is not skipped. The watcher also lets a user whom the room
// lets join add only himself; adding others takes its moderator or an active administrator.
Permission addUserToPublicRoom(const AddUserToPublicRoomRequest &request, qint64 requester, Engine *engine)
{
    return AddUserToPublicRoomPermissionWatcher(request.userId(), request.roomId(), requester, engine, false)
        .permission();
}

Permission addUserToPublicRooms(const AddUserToPublicRoomsRequest &request, qint64 requester, Engine *engine)
{
    return AddUserToPublicRoomsPermissionWatcher(request.userId(), request.roomIds().values(), requester, engine, false)
        .permission();
}

// Both the asker and the publisher must be members of the room.
Permission keyFrameForScreenSharingRequired(const KeyFrameForScreenSharingRequiredRequest &request, qint64 requester,
                                            Engine *engine)
{
    if (RequesterStanding::isRoomMember(engine, requester, request.roomId())
        && RequesterStanding::isRoomMember(engine, request.screenPublisherUserId(), request.roomId()))
        return Permission::granted();
    return Permission::denied();
}

// Granting control of one's screen is a member's business; withdrawing every grant is always allowed.
Permission setRemoteControlEnabled(const SetRemoteControlEnabledRequest &request, qint64 requester, Engine *engine)
{
    const bool isWithdrawal = request.enabledUserIds().isEmpty();
    if (isWithdrawal || RequesterStanding::isRoomMember(engine, requester, request.roomId()))
        return Permission::granted();
    return Permission::denied();
}

RuleVerdict cameraSnapshot(const CameraSnapshotBroadcast &broadcast, qint64 requester, Engine *)
{
    if (broadcast.userId() != requester)
        return RuleVerdict::refusedWith(kUserIdMismatch);
    return Permission::granted();
}

// The grants name the controlling user; only that user's sessions speak for it, and only while a member.
Permission remoteUserInput(const RemoteUserInputEvent &event, qint64 requester, Engine *engine)
{
    if (event.masterUserId() != requester || !RequesterStanding::isRoomMember(engine, requester, event.roomId()))
        return Permission::denied();
    return Permission::granted();
}

} // namespace network_message_processor_impl::request_decisions
