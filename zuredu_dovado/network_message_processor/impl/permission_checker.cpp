#include "permission_checker.h"

#include "attachment_permission_watchers.h"
#include "call_media_permission_watchers.h"
#include "room_permission_watchers.h"
#include "text_message_permission_watchers.h"
#include "user_admin_permission_watchers.h"

#include "engine.h"
#include "engine_text.h"
#include "text_message.h"
#include "text_message_engine.h"
#include "user.h"
#include "user_engine.h"

#include "network_message.h"
#include "network_message_class.h"

#include "accept_call_request.h"
#include "add_user_to_public_room_request.h"
#include "add_user_to_public_rooms_request.h"
#include "append_attachment_chunk_request.h"
#include "attachment_chunk_request.h"
#include "attachment_pages_request.h"
#include "attachment_thumbnail_request.h"
#include "attachments_request.h"
#include "clear_chat_history_request.h"
#include "clone_public_room_request.h"
#include "create_attachment_request.h"
#include "create_private_room_request.h"
#include "create_text_message_request.h"
#include "delete_attachment_request.h"
#include "delete_room_request.h"
#include "delete_text_message_request.h"
#include "latest_text_messages_in_room_request.h"
#include "move_attachment_to_another_text_message_request.h"
#include "remove_user_from_public_room_request.h"
#include "rename_attachment_request.h"
#include "rename_public_room_request.h"
#include "renew_web_api_access_token_request.h"
#include "send_nudge_request.h"
#include "send_screen_video_frame_request.h"
#include "set_attachment_file_checksum_request.h"
#include "set_auto_add_new_users_to_room_request.h"
#include "set_can_users_self_add_to_room_request.h"
#include "set_can_users_self_remove_from_room_request.h"
#include "set_issue_assignees_request.h"
#include "set_issue_status_request.h"
#include "set_issue_type_request.h"
#include "set_meeting_date_time_duration_request.h"
#include "set_personal_room_permissions_request.h"
#include "set_public_room_moderator_request.h"
#include "set_room_archived_request.h"
#include "set_room_notifications_muted_request.h"
#include "set_room_picture_request.h"
#include "set_room_pinned_request.h"
#include "set_specific_room_permissions_request.h"
#include "set_text_message_priority_request.h"
#include "set_text_message_type_request.h"
#include "set_user_admin_role_request.h"
#include "set_user_password_request.h"
#include "set_user_picture_request.h"
#include "set_user_profile_fields_request.h"
#include "set_user_status_request.h"
#include "start_call_request.h"
#include "text_messages_in_room_request.h"
#include "typing_state_broadcast.h"
#include "update_attachment_state_request.h"
#include "update_text_message_request.h"
#include "user_session_infos_request.h"

#include <QDateTime>
#include <QDebug>

using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageClass;
using client_server_protocol::NetworkMessageType;

namespace network_message_processor_impl {

namespace {

// The message as the class of its type; the type decides the class, so the cast cannot miss.
template <NetworkMessageType::Value Type>
const typename NetworkMessageClass<Type>::Class &as(const NetworkMessage &networkMessage)
{
    return static_cast<const typename NetworkMessageClass<Type>::Class &>(networkMessage);
}

// A message with text written this long ago or less still counts as the one being written: a client sends the
// text first and the files right after it.
constexpr qint64 NewTextMessageWindowMillis = 15000;

} // namespace

PermissionChecker::PermissionChecker(qint64 userId, Engine *engine)
    : m_userId(userId)
    , m_engine(engine)
{
}

Permission PermissionChecker::checkPermission(const NetworkMessage &networkMessage) const
{
    // Each watcher is built for this one question and gone at the end of its statement.
    const qint64 requester = m_userId;
    Engine *const engine = m_engine;

    switch (networkMessage.type().value()) {
    // Granted to every logged-in user; their handlers check what they need themselves.
    case NetworkMessageType::SetUserSessionDiagnosticSettingsRequest:
    case NetworkMessageType::PresenceStatusesRequest:
    case NetworkMessageType::UserPicturesChecksumRequest:
    case NetworkMessageType::UserPictureRequest:
    case NetworkMessageType::AttachmentChecksumCalculationProgressBroadcast:
    case NetworkMessageType::CameraSnapshotBroadcast:
    case NetworkMessageType::TextMessageSummaryChecksumsRequest:
    case NetworkMessageType::TextMessagePagesRequest:
    case NetworkMessageType::TextMessageIdToLastModifiedRequest:
    case NetworkMessageType::AttachmentSummaryChecksumsRequest:
    case NetworkMessageType::AttachmentIdToLastModifiedRequest:
    case NetworkMessageType::AttachmentFileInfoRequest:
    case NetworkMessageType::UsersToRoomsChartRequest:
    case NetworkMessageType::RoomsByRoomIdsRequest:
    case NetworkMessageType::UsersByUserIdsRequest:
    case NetworkMessageType::TextMessagesRequest:
    case NetworkMessageType::NotifyScreenSharingFinishedCommand:
    case NetworkMessageType::SetAttachmentThumbnailRequest:
    case NetworkMessageType::UserIntercomSummariesRequest:
    case NetworkMessageType::PingScoresRequest:
    case NetworkMessageType::PingTimesRequest:
    case NetworkMessageType::LogoutRequest:
    case NetworkMessageType::TransmitSvcVideoFrameRequest:
    case NetworkMessageType::SvcVideoFrameEventConfirmationCommand:
    case NetworkMessageType::RemoteUserInputEvent:
    case NetworkMessageType::UserThumbnailsRequest:
    case NetworkMessageType::IsUserNameAvailableRequest:
    case NetworkMessageType::SetVoIPDeviceTokenRequest:
    case NetworkMessageType::SetTextMessagesReadTimestampsRequest:
    case NetworkMessageType::SetPushNotificationEncryptionKeyRequest:
    case NetworkMessageType::BasicGlobalPermissionsRequest:
    case NetworkMessageType::SendInviteRequest:
    case NetworkMessageType::AcceptInviteRequest:
    case NetworkMessageType::DeclineInviteRequest:
    case NetworkMessageType::SetRemoteControlEnabledRequest:
    case NetworkMessageType::SetIdleStateRequest:
    case NetworkMessageType::SetPresenceStatusRequest:
    case NetworkMessageType::SetUserIntercomSummaryRequest:
    case NetworkMessageType::SetTextMessageUserReactionRequest:
    case NetworkMessageType::DeleteUserSessionRequest:
    case NetworkMessageType::BasicPublicRoomPermissionsRequest:
    case NetworkMessageType::BasicPrivateRoomPermissionsRequest:
    case NetworkMessageType::KeyFrameForScreenSharingRequiredRequest:
    case NetworkMessageType::TransmitVideoFrameRequest:
    case NetworkMessageType::TextMessageBundleRequest:
    case NetworkMessageType::SetUserPushNotificationOptionsRequest:
    case NetworkMessageType::SetClientDeviceTokenRequest:
    case NetworkMessageType::FirebaseOptionsRequest:
    case NetworkMessageType::RoomPicturesChecksumRequest:
    case NetworkMessageType::RoomPictureRequest:
    case NetworkMessageType::EndCallRequest:
        return Permission::granted();

    // Administrators only.
    case NetworkMessageType::CreateUserRequest:
    case NetworkMessageType::SetUserNameRequest:
    case NetworkMessageType::ServerHealthRequest:
    case NetworkMessageType::SimulateServerCrashRequest:
    case NetworkMessageType::SetBasicGlobalPermissionsRequest:
    case NetworkMessageType::ServerCrashReportsRequest:
    case NetworkMessageType::DeleteServerCrashReportsRequest:
    case NetworkMessageType::SetBasicPublicRoomPermissionsRequest:
    case NetworkMessageType::SetPersonalGlobalPermissionsRequest:
    case NetworkMessageType::ForceUserToChangeItsPasswordRequest:
    case NetworkMessageType::SetBasicPrivateRoomPermissionsRequest:
    case NetworkMessageType::DirectoryServerOptionsRequest:
    case NetworkMessageType::SetDirectoryServerOptionsRequest:
    case NetworkMessageType::ServerPushNotificationOptionsRequest:
    case NetworkMessageType::SetServerPushNotificationOptionsRequest:
    case NetworkMessageType::TestPushNotificationRequest:
    case NetworkMessageType::SmtpServerOptionsRequest:
    case NetworkMessageType::SetSmtpServerOptionsRequest:
    case NetworkMessageType::SendTestEmailRequest:
    case NetworkMessageType::UserSelfRegistrationOptionsRequest:
    case NetworkMessageType::SetUserSelfRegistrationOptionsRequest:
    case NetworkMessageType::ImportUsersRequest:
    case NetworkMessageType::ClearStorageCacheRequest:
    case NetworkMessageType::WebClientOptionsRequest:
    case NetworkMessageType::SetWebClientOptionsRequest:
        return AdminActionPermissionWatcher(requester, engine).permission();

    // Attachments.
    case NetworkMessageType::AppendAttachmentChunkRequest:
        return UploadAttachmentPermissionWatcher(
                   as<NetworkMessageType::AppendAttachmentChunkRequest>(networkMessage).attachmentId(), requester,
                   engine)
            .permission();
    case NetworkMessageType::UpdateAttachmentStateRequest:
        return UploadAttachmentPermissionWatcher(
                   as<NetworkMessageType::UpdateAttachmentStateRequest>(networkMessage).attachmentId(), requester,
                   engine)
            .permission();
    case NetworkMessageType::SetAttachmentFileChecksumRequest:
        return UploadAttachmentPermissionWatcher(
                   as<NetworkMessageType::SetAttachmentFileChecksumRequest>(networkMessage).attachmentId(), requester,
                   engine)
            .permission();
    case NetworkMessageType::AttachmentChunkRequest:
        return DownloadAttachmentPermissionWatcher(
                   as<NetworkMessageType::AttachmentChunkRequest>(networkMessage).attachmentId(), requester, engine)
            .permission();
    case NetworkMessageType::AttachmentThumbnailRequest:
        return DownloadAttachmentPermissionWatcher(
                   as<NetworkMessageType::AttachmentThumbnailRequest>(networkMessage).attachmentId(), requester, engine)
            .permission();
    case NetworkMessageType::AttachmentsRequest:
        return DownloadAttachmentPermissionWatcher(
                   as<NetworkMessageType::AttachmentsRequest>(networkMessage).attachmentIds().values(), requester,
                   engine)
            .permission();
    case NetworkMessageType::RenameAttachmentRequest:
        return RenameOrDeleteAttachmentPermissionWatcher(
                   as<NetworkMessageType::RenameAttachmentRequest>(networkMessage).attachmentId(), requester, engine)
            .permission();
    case NetworkMessageType::DeleteAttachmentRequest:
        return RenameOrDeleteAttachmentPermissionWatcher(
                   as<NetworkMessageType::DeleteAttachmentRequest>(networkMessage).attachmentId(), requester, engine)
            .permission();
    case NetworkMessageType::MoveAttachmentToAnotherTextMessageRequest: {
        const auto &request = as<NetworkMessageType::MoveAttachmentToAnotherTextMessageRequest>(networkMessage);
        return MoveAttachmentToAnotherTextMessagePermissionWatcher(request.attachmentIdToBeMoved(),
                                                                   request.textMessageIdToMoveInto(), requester, engine)
            .permission();
    }
    case NetworkMessageType::CreateAttachmentRequest:
        return checkCreateAttachment(as<NetworkMessageType::CreateAttachmentRequest>(networkMessage));

    // Room content.
    case NetworkMessageType::AttachmentPagesRequest:
        return ReadRoomContentPermissionWatcher(as<NetworkMessageType::AttachmentPagesRequest>(networkMessage).roomId(),
                                                requester, engine)
            .permission();
    case NetworkMessageType::LatestTextMessagesInRoomRequest:
        return ReadRoomContentPermissionWatcher(
                   as<NetworkMessageType::LatestTextMessagesInRoomRequest>(networkMessage).roomId(), requester, engine)
            .permission();
    case NetworkMessageType::TextMessagesInRoomRequest:
        return ReadRoomContentPermissionWatcher(
                   as<NetworkMessageType::TextMessagesInRoomRequest>(networkMessage).roomId(), requester, engine)
            .permission();

    // Text messages.
    case NetworkMessageType::TypingStateBroadcast:
        return CreateTextMessagePermissionWatcher(as<NetworkMessageType::TypingStateBroadcast>(networkMessage).roomId(),
                                                  false, requester, engine)
            .permission();
    case NetworkMessageType::CreateTextMessageRequest:
        return checkCreateTextMessage(as<NetworkMessageType::CreateTextMessageRequest>(networkMessage));
    case NetworkMessageType::UpdateTextMessageRequest:
        return checkUpdateTextMessage(as<NetworkMessageType::UpdateTextMessageRequest>(networkMessage));
    case NetworkMessageType::DeleteTextMessageRequest:
        return DeleteTextMessagePermissionWatcher(
                   as<NetworkMessageType::DeleteTextMessageRequest>(networkMessage).textMessageId(), requester, engine)
            .permission();
    case NetworkMessageType::SetTextMessageTypeRequest: {
        const auto &request = as<NetworkMessageType::SetTextMessageTypeRequest>(networkMessage);
        return UpdateTextMessagePermissionWatcher(request.textMessageId(), request.textMessageType(), requester, engine)
            .permission();
    }
    case NetworkMessageType::SetMeetingDateTimeDurationRequest:
        return UpdateTextMessagePermissionWatcher(
                   as<NetworkMessageType::SetMeetingDateTimeDurationRequest>(networkMessage).textMessageId(), requester,
                   engine)
            .permission();
    case NetworkMessageType::SetIssueAssigneesRequest:
        return SetIssuePropertyPermissionWatcher(
                   as<NetworkMessageType::SetIssueAssigneesRequest>(networkMessage).textMessageId(), requester, engine)
            .permission();
    case NetworkMessageType::SetTextMessagePriorityRequest:
        return SetIssuePropertyPermissionWatcher(
                   as<NetworkMessageType::SetTextMessagePriorityRequest>(networkMessage).textMessageId(), requester,
                   engine)
            .permission();
    case NetworkMessageType::SetIssueTypeRequest:
        return SetIssuePropertyPermissionWatcher(
                   as<NetworkMessageType::SetIssueTypeRequest>(networkMessage).textMessageId(), requester, engine)
            .permission();
    case NetworkMessageType::SetIssueStatusRequest:
        return SetIssuePropertyPermissionWatcher(
                   as<NetworkMessageType::SetIssueStatusRequest>(networkMessage).textMessageId(), requester, engine)
            .permission();

    // Users.
    case NetworkMessageType::SetUserPasswordRequest:
        return SetUserPasswordPermissionWatcher(as<NetworkMessageType::SetUserPasswordRequest>(networkMessage).userId(),
                                                requester, engine)
            .permission();
    case NetworkMessageType::SetUserProfileFieldsRequest:
        return UpdateUserProfilePermissionWatcher(
                   as<NetworkMessageType::SetUserProfileFieldsRequest>(networkMessage).userId(), requester, engine)
            .permission();
    case NetworkMessageType::SetUserPictureRequest:
        return UpdateUserProfilePermissionWatcher(
                   as<NetworkMessageType::SetUserPictureRequest>(networkMessage).userId(), requester, engine)
            .permission();
    case NetworkMessageType::SetUserAdminRoleRequest: {
        const auto &request = as<NetworkMessageType::SetUserAdminRoleRequest>(networkMessage);
        return SetUserAdminRolePermissionWatcher(request.userId(), requester, request.isAdmin(), engine).permission();
    }
    case NetworkMessageType::SetUserStatusRequest: {
        const auto &request = as<NetworkMessageType::SetUserStatusRequest>(networkMessage);
        return SetUserStatusPermissionWatcher(request.userId(), UserStatus::allValues(), request.userStatus(),
                                              requester, engine)
            .permission();
    }
    case NetworkMessageType::SearchUserRequest:
        return SearchUserPermissionWatcher(requester, engine).permission();
    case NetworkMessageType::RenewWebApiAccessTokenRequest:
        return CanRenewWebApiAccessTokenPermissionWatcher(
                   as<NetworkMessageType::RenewWebApiAccessTokenRequest>(networkMessage).targetUserId(), requester,
                   engine)
            .permission();
    case NetworkMessageType::UserSessionInfosRequest:
        return checkUserSessionInfos(as<NetworkMessageType::UserSessionInfosRequest>(networkMessage).userId());

    // Rooms.
    case NetworkMessageType::CreatePublicRoomRequest:
        return CreatePublicRoomPermissionWatcher(requester, engine).permission();
    case NetworkMessageType::CreatePrivateRoomRequest:
        return CreatePrivateRoomPermissionWatcher(
                   as<NetworkMessageType::CreatePrivateRoomRequest>(networkMessage).userId(), requester, engine)
            .permission();
    case NetworkMessageType::DeleteRoomRequest:
        return DeleteRoomPermissionWatcher(as<NetworkMessageType::DeleteRoomRequest>(networkMessage).roomId(),
                                           requester, engine)
            .permission();
    case NetworkMessageType::ClearChatHistoryRequest:
        return DeleteRoomPermissionWatcher(as<NetworkMessageType::ClearChatHistoryRequest>(networkMessage).roomId(),
                                           requester, engine)
            .permission();
    case NetworkMessageType::ClonePublicRoomRequest:
        return ClonePublicRoomPermissionWatcher(
                   as<NetworkMessageType::ClonePublicRoomRequest>(networkMessage).roomIdToBeCloned(), requester, engine)
            .permission();
    case NetworkMessageType::RenamePublicRoomRequest:
        return ModeratePublicRoomPermissionWatcher(
                   as<NetworkMessageType::RenamePublicRoomRequest>(networkMessage).roomId(), requester, engine)
            .permission();
    case NetworkMessageType::SetSpecificRoomPermissionsRequest:
        return ModeratePublicRoomPermissionWatcher(
                   as<NetworkMessageType::SetSpecificRoomPermissionsRequest>(networkMessage).roomId(), requester,
                   engine)
            .permission();
    case NetworkMessageType::SetPersonalRoomPermissionsRequest:
        return ModeratePublicRoomPermissionWatcher(
                   as<NetworkMessageType::SetPersonalRoomPermissionsRequest>(networkMessage).roomId(), requester,
                   engine)
            .permission();
    case NetworkMessageType::SetAutoAddNewUsersToRoomRequest:
        return ModeratePublicRoomPermissionWatcher(
                   as<NetworkMessageType::SetAutoAddNewUsersToRoomRequest>(networkMessage).roomId(), requester, engine)
            .permission();
    case NetworkMessageType::SetCanUsersSelfAddToRoomRequest:
        return ModeratePublicRoomPermissionWatcher(
                   as<NetworkMessageType::SetCanUsersSelfAddToRoomRequest>(networkMessage).roomId(), requester, engine)
            .permission();
    case NetworkMessageType::SetCanUsersSelfRemoveFromRoomRequest:
        return ModeratePublicRoomPermissionWatcher(
                   as<NetworkMessageType::SetCanUsersSelfRemoveFromRoomRequest>(networkMessage).roomId(), requester,
                   engine)
            .permission();
    case NetworkMessageType::SetRoomPictureRequest:
        return ModeratePublicRoomPermissionWatcher(
                   as<NetworkMessageType::SetRoomPictureRequest>(networkMessage).roomId(), requester, engine)
            .permission();

    // Memberships.
    case NetworkMessageType::SetRoomArchivedRequest:
        return SetRoomPinnedOrArchivedOrMutedPermissionWatcher(
                   as<NetworkMessageType::SetRoomArchivedRequest>(networkMessage).roomId(), requester, engine)
            .permission();
    case NetworkMessageType::SetRoomPinnedRequest:
        return SetRoomPinnedOrArchivedOrMutedPermissionWatcher(
                   as<NetworkMessageType::SetRoomPinnedRequest>(networkMessage).roomId(), requester, engine)
            .permission();
    case NetworkMessageType::SetRoomNotificationsMutedRequest:
        return SetRoomPinnedOrArchivedOrMutedPermissionWatcher(
                   as<NetworkMessageType::SetRoomNotificationsMutedRequest>(networkMessage).roomId(), requester, engine)
            .permission();
    case NetworkMessageType::SetPublicRoomModeratorRequest: {
        const auto &request = as<NetworkMessageType::SetPublicRoomModeratorRequest>(networkMessage);
        return SetPublicRoomModeratorPermissionWatcher(request.roomId(), request.targetUserId(), request.isModerator(),
                                                       requester, engine)
            .permission();
    }
    case NetworkMessageType::AddUserToPublicRoomRequest: {
        // The target must exist: the check of the target user is not skipped.
        const auto &request = as<NetworkMessageType::AddUserToPublicRoomRequest>(networkMessage);
        return AddUserToPublicRoomPermissionWatcher(request.userId(), request.roomId(), requester, engine, false)
            .permission();
    }
    case NetworkMessageType::AddUserToPublicRoomsRequest: {
        const auto &request = as<NetworkMessageType::AddUserToPublicRoomsRequest>(networkMessage);
        return AddUserToPublicRoomsPermissionWatcher(request.userId(), request.roomIds().values(), requester, engine,
                                                     false)
            .permission();
    }
    case NetworkMessageType::RemoveUserFromPublicRoomRequest: {
        const auto &request = as<NetworkMessageType::RemoveUserFromPublicRoomRequest>(networkMessage);
        return RemoveUserFromPublicRoomPermissionWatcher(request.userId(), request.roomId(), requester, engine)
            .permission();
    }

    // Calls and media.
    case NetworkMessageType::SendNudgeRequest:
        return CanSendNudgePermissionWatcher(as<NetworkMessageType::SendNudgeRequest>(networkMessage).roomId(),
                                             requester, engine)
            .permission();
    case NetworkMessageType::SendScreenVideoFrameRequest:
        return ShareScreenPermissionWatcher(
                   as<NetworkMessageType::SendScreenVideoFrameRequest>(networkMessage).roomId(), requester, engine)
            .permission();
    case NetworkMessageType::StartCallRequest:
        return CanCallPermissionWatcher(as<NetworkMessageType::StartCallRequest>(networkMessage).roomId(), requester,
                                        engine)
            .permission();
    case NetworkMessageType::AcceptCallRequest:
        return CanCallPermissionWatcher(as<NetworkMessageType::AcceptCallRequest>(networkMessage).roomId(), requester,
                                        engine)
            .permission();

    // Pings over UDP belong to the datagram channel, never to a framed connection.
    case NetworkMessageType::UdpPingRequest:
        return Permission::denied(QStringLiteral("Unsupported Protocol"));

    default:
        break;
    }

    const QString text = QStringLiteral("Unexpected NetworkMessage: ") + networkMessage.toString();
    qWarning().noquote() << text;
    return Permission::denied(QStringLiteral("PermissionManager: ") + text);
}

Permission
PermissionChecker::checkCreateAttachment(const client_server_protocol::CreateAttachmentRequest &request) const
{
    TextMessageEngine *textMessages = m_engine->textMessageEngine();
    // -1 names the requester's own latest message in the room: the one he has just sent.
    const TextMessage textMessage =
        request.textMessageId() == client_server_protocol::CreateAttachmentRequest::LatestTextMessageOfUser
        ? textMessages->latestTextMessageByUserIdAndRoomId(m_userId, request.roomId())
        : textMessages->textMessageByTextMessageId(request.textMessageId());
    if (textMessage.isNull())
        return Permission::denied(EngineText::textMessageNotFound(request.textMessageId()));

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 created = textMessage.createdUtcMillis();
    const bool isJustWritten = created <= now && created > now - NewTextMessageWindowMillis;
    if (textMessage.text().isEmpty() || isJustWritten) {
        // Still the message being written; the stored-message form of the watcher also keeps another member's
        // fresh message his own.
        return CreateAttachmentWithNewTextMessagePermissionWatcher(textMessage.textMessageId(), m_userId, m_engine)
            .permission();
    }
    return CreateAttachmentForExistingTextMessagePermissionWatcher(request.textMessageId(), m_userId, m_engine)
        .permission();
}

Permission
PermissionChecker::checkCreateTextMessage(const client_server_protocol::CreateTextMessageRequest &request) const
{
    const bool isDiscussion = request.parentTextMessageId() > 0;
    // A message without text carries files only, so sending files must be allowed as well.
    if (request.text().isEmpty()) {
        const Permission files =
            CreateAttachmentWithNewTextMessagePermissionWatcher(request.roomId(), isDiscussion, m_userId, m_engine)
                .permission();
        if (!files.isGranted())
            return files;
    }
    return CreateTextMessagePermissionWatcher(request.roomId(), isDiscussion, request.textMessageType(), m_userId,
                                              m_engine)
        .permission();
}

Permission
PermissionChecker::checkUpdateTextMessage(const client_server_protocol::UpdateTextMessageRequest &request) const
{
    const TextMessage textMessage = m_engine->textMessageEngine()->textMessageByTextMessageId(request.textMessageId());
    if (textMessage.isNull())
        return Permission::denied(EngineText::textMessageNotFound(request.textMessageId()));
    if (request.textMessageType() == textMessage.textMessageType())
        return UpdateTextMessagePermissionWatcher(request.textMessageId(), m_userId, m_engine).permission();
    return UpdateTextMessagePermissionWatcher(request.textMessageId(), request.textMessageType(), m_userId, m_engine)
        .permission();
}

Permission PermissionChecker::checkUserSessionInfos(qint64 targetUserId) const
{
    if (targetUserId == m_userId)
        return Permission::granted();
    const User requester = m_engine->userEngine()->userByUserId(m_userId);
    const bool isActiveAdmin = !requester.isNull() && requester.isAdmin() && requester.status() == UserStatus::Active;
    return isActiveAdmin ? Permission::granted() : Permission::denied();
}

} // namespace network_message_processor_impl
