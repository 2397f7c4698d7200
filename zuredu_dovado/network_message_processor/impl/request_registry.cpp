#include "request_registry.h"

#include "request_handler_factories.h"

#include "attachment/append_attachment_chunk_request_handler.h"
#include "attachment/attachment_change_request_handlers.h"
#include "attachment/attachment_content_request_handlers.h"
#include "attachment/attachment_sync_request_handlers.h"
#include "call/call_handlers.h"
#include "call/intercom_handlers.h"
#include "call/screen_sharing_handlers.h"
#include "call/video_frame_handlers.h"
#include "diagnostics/crash_report_handlers.h"
#include "diagnostics/ping_handlers.h"
#include "diagnostics/server_diagnostics_handlers.h"
#include "handshake_login_logout/handshake_request_handler.h"
#include "handshake_login_logout/init_connection_request_handler.h"
#include "handshake_login_logout/login/login_request_handler.h"
#include "handshake_login_logout/logout_request_handler.h"
#include "handshake_login_logout/renew_web_api_access_token_request_handler.h"
#include "presence_statuses/firebase_options_request_handler.h"
#include "presence_statuses/presence_statuses_request_handler.h"
#include "presence_statuses/session_setting_request_handlers.h"
#include "room/membership_handlers.h"
#include "room/room_handlers.h"
#include "room/room_picture_handlers.h"
#include "room/users_to_rooms_chart_handler.h"
#include "text_message/create_text_message_request_handler.h"
#include "text_message/delete_text_message_request_handler.h"
#include "text_message/set_text_messages_read_timestamps_request_handler.h"
#include "text_message/sync/text_message_bundle_request_handler.h"
#include "text_message/sync/text_message_pages_request_handler.h"
#include "text_message/sync/text_message_sync_request_handlers.h"
#include "text_message/sync/text_messages_request_handlers.h"
#include "text_message/text_message_property_setter_handlers.h"
#include "text_message/update_text_message_request_handler.h"
#include "user/import_users_request_handler.h"
#include "user/mail_sending_handlers.h"
#include "user/permission_handlers.h"
#include "user/self_registration_handlers.h"
#include "user/server_settings_handlers.h"
#include "user/user_account_handlers.h"
#include "user/user_picture_handlers.h"
#include "user/user_session_request_handlers.h"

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
#include "request.h"
#include "typing_state_broadcast.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

using Type = NetworkMessageType;

template <NetworkMessageType::Value MessageType>
using MessageOf = typename NetworkMessageClass<MessageType>::Class;

// ---- Permission rules. Each is a type with `template <Type> judge(message, requester, engine)`; a watcher is
// built for this one question and gone at the end of its statement.

// Granted to every logged-in user; the handler checks what it needs itself.
struct Granted {
    template <NetworkMessageType::Value>
    static Permission judge(const NetworkMessage &, qint64, Engine *)
    {
        return Permission::granted();
    }
};

// Never sent by a logged-in client on purpose: refused as unexpected.
struct Unexpected {
    template <NetworkMessageType::Value>
    static Permission judge(const NetworkMessage &message, qint64, Engine *)
    {
        return refuseUnexpectedMessage(message);
    }
};

// A fixed refusal with this explanation.
template <const char *Explanation>
struct Refused {
    template <NetworkMessageType::Value>
    static Permission judge(const NetworkMessage &, qint64, Engine *)
    {
        return Permission::denied(QString::fromLatin1(Explanation));
    }
};

// The watcher built from these fields of the message, in this order, then the requester and the engine.
template <class Watcher, auto... Fields>
struct Watch {
    template <NetworkMessageType::Value MessageType>
    static Permission judge(const NetworkMessage &networkMessage, qint64 requester, Engine *engine)
    {
        if constexpr (sizeof...(Fields) == 0) {
            return Watcher(requester, engine).permission();
        } else {
            static_assert(!std::is_void_v<MessageOf<MessageType>>, "the message class of a watched type is known");
            // The type decides the class, so the cast cannot miss.
            const auto &message = static_cast<const MessageOf<MessageType> &>(networkMessage);
            return Watcher((message.*Fields)()..., requester, engine).permission();
        }
    }
};

using AdminOnly = Watch<AdminActionPermissionWatcher>;

// A decision of its own, for the types whose watcher depends on more than the message's fields.
template <auto Decide>
struct Decision {
    template <NetworkMessageType::Value MessageType>
    static Permission judge(const NetworkMessage &networkMessage, qint64 requester, Engine *engine)
    {
        return Decide(static_cast<const MessageOf<MessageType> &>(networkMessage), requester, engine);
    }
};

// A message with text written this long ago or less still counts as the one being written: a client sends the
// text first and the files right after it.
constexpr qint64 NewTextMessageWindowMillis = 15000;

Permission decideCreateAttachment(const CreateAttachmentRequest &request, qint64 requester, Engine *engine)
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

Permission decideCreateTextMessage(const CreateTextMessageRequest &request, qint64 requester, Engine *engine)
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

Permission decideUpdateTextMessage(const UpdateTextMessageRequest &request, qint64 requester, Engine *engine)
{
    const TextMessage textMessage = engine->textMessageEngine()->textMessageByTextMessageId(request.textMessageId());
    if (textMessage.isNull())
        return Permission::denied(EngineText::textMessageNotFound(request.textMessageId()));
    if (request.textMessageType() == textMessage.textMessageType())
        return UpdateTextMessagePermissionWatcher(request.textMessageId(), requester, engine).permission();
    return UpdateTextMessagePermissionWatcher(request.textMessageId(), request.textMessageType(), requester, engine)
        .permission();
}

Permission decideUserSessionInfos(const UserSessionInfosRequest &request, qint64 requester, Engine *engine)
{
    if (request.userId() == requester)
        return Permission::granted();
    const User user = engine->userEngine()->userByUserId(requester);
    const bool isActiveAdmin = !user.isNull() && user.isAdmin() && user.status() == UserStatus::Active;
    return isActiveAdmin ? Permission::granted() : Permission::denied();
}

Permission decideTypingState(const TypingStateBroadcast &broadcast, qint64 requester, Engine *engine)
{
    return CreateTextMessagePermissionWatcher(broadcast.roomId(), false, requester, engine).permission();
}

Permission decideAttachments(const AttachmentsRequest &request, qint64 requester, Engine *engine)
{
    return DownloadAttachmentPermissionWatcher(request.attachmentIds().values(), requester, engine).permission();
}

Permission decideSetUserAdminRole(const SetUserAdminRoleRequest &request, qint64 requester, Engine *engine)
{
    return SetUserAdminRolePermissionWatcher(request.userId(), requester, request.isAdmin(), engine).permission();
}

Permission decideSetUserStatus(const SetUserStatusRequest &request, qint64 requester, Engine *engine)
{
    return SetUserStatusPermissionWatcher(request.userId(), UserStatus::allValues(), request.userStatus(), requester,
                                          engine)
        .permission();
}

// The target must exist: the check of the target user is not skipped.
Permission decideAddUserToPublicRoom(const AddUserToPublicRoomRequest &request, qint64 requester, Engine *engine)
{
    return AddUserToPublicRoomPermissionWatcher(request.userId(), request.roomId(), requester, engine, false)
        .permission();
}

Permission decideAddUserToPublicRooms(const AddUserToPublicRoomsRequest &request, qint64 requester, Engine *engine)
{
    return AddUserToPublicRoomsPermissionWatcher(request.userId(), request.roomIds().values(), requester, engine, false)
        .permission();
}

// Pings over UDP belong to the datagram channel, never to a framed connection.
constexpr char UnsupportedProtocol[] = "Unsupported Protocol";

// ---- Handlers. A handler class names its request class; a row without handler says which kind it is.

// Broadcasts and commands that the relays pass on to other clients rather than answer.
struct Relayed;
// Requests the server takes from a logged-in client but does not serve: the processor answers "Unhandled case".
struct NotServed;

RequestHandler *noHandler(const Request &)
{
    return nullptr;
}

struct RequestRow {
    NetworkMessageType::Value type;
    RequestRegistration registration;
};

template <NetworkMessageType::Value MessageType, class Rule>
Permission judge(const NetworkMessage &message, qint64 requester, Engine *engine)
{
    return Rule::template judge<MessageType>(message, requester, engine);
}

template <NetworkMessageType::Value MessageType, class Handler, class Rule,
          RequestLogin Login = RequestLogin::AfterLogin>
constexpr RequestRow row()
{
    if constexpr (std::is_same_v<Handler, Relayed> || std::is_same_v<Handler, NotServed>) {
        return {MessageType, {&noHandler, &judge<MessageType, Rule>, Login}};
    } else {
        static_assert(std::is_same_v<typename Handler::RequestType, MessageOf<MessageType>>,
                      "a row's handler answers the request class of the row's type");
        return {MessageType, {&newRequestHandler<Handler>, &judge<MessageType, Rule>, Login}};
    }
}

constexpr RequestLogin BeforeLogin = RequestLogin::BeforeLogin;

// One row per type a client may send. To add a request type: its message class, its handler class and one row
// here (the handler, the permission rule, BeforeLogin for the few types served without a session).
constexpr RequestRow Rows[] = {
    // Handshake, login and logout.
    row<Type::HandshakeRequest, HandshakeRequestHandler, Unexpected, BeforeLogin>(),
    row<Type::InitConnectionRequest, InitConnectionRequestHandler, Unexpected, BeforeLogin>(),
    row<Type::LoginRequest, LoginRequestHandler, Unexpected, BeforeLogin>(),
    row<Type::LogoutRequest, LogoutRequestHandler, Granted>(),
    row<Type::RenewWebApiAccessTokenRequest, RenewWebApiAccessTokenRequestHandler,
        Watch<CanRenewWebApiAccessTokenPermissionWatcher, &RenewWebApiAccessTokenRequest::targetUserId>>(),

    // Diagnostics.
    row<Type::TcpPingRequest, TcpPingRequestHandler, Unexpected, BeforeLogin>(),
    row<Type::SetUserSessionDiagnosticSettingsRequest, SetUserSessionDiagnosticSettingsRequestHandler, Granted>(),
    row<Type::ServerHealthRequest, ServerHealthRequestHandler, AdminOnly>(),
    row<Type::PingScoresRequest, PingScoresRequestHandler, Granted>(),
    row<Type::PingTimesRequest, PingTimesRequestHandler, Granted>(),
    row<Type::SimulateServerCrashRequest, SimulateServerCrashRequestHandler, AdminOnly>(),
    row<Type::ServerCrashReportsRequest, ServerCrashReportsRequestHandler, AdminOnly>(),
    row<Type::DeleteServerCrashReportsRequest, DeleteServerCrashReportsRequestHandler, AdminOnly>(),
    row<Type::ClearStorageCacheRequest, ClearStorageCacheRequestHandler, AdminOnly>(),
    row<Type::UdpPingRequest, NotServed, Refused<UnsupportedProtocol>>(),
    row<Type::TelemetrySnapshotsRequest, NotServed, Unexpected>(),
    row<Type::SetTelemetryEventsEnabledRequest, NotServed, Unexpected>(),

    // Presence, push notifications and session settings.
    row<Type::SetPushNotificationEncryptionKeyRequest, SetPushNotificationEncryptionKeyRequestHandler, Granted>(),
    row<Type::SetUserPushNotificationOptionsRequest, SetUserPushNotificationOptionsRequestHandler, Granted>(),
    row<Type::SetIdleStateRequest, SetIdleStateRequestHandler, Granted>(),
    row<Type::SetPresenceStatusRequest, SetPresenceStatusRequestHandler, Granted>(),
    row<Type::SetClientDeviceTokenRequest, SetClientDeviceTokenRequestHandler, Granted>(),
    row<Type::FirebaseOptionsRequest, FirebaseOptionsRequestHandler, Granted>(),
    row<Type::PresenceStatusesRequest, PresenceStatusesRequestHandler, Granted>(),

    // Users: self-registration before login.
    row<Type::UserSelfRegistrationRequirementsRequest, UserSelfRegistrationRequirementsRequestHandler, Unexpected,
        BeforeLogin>(),
    // Served before login; a logged-in client's question would be granted.
    row<Type::IsUserNameAvailableRequest, IsUserNameAvailableRequestHandler, Granted, BeforeLogin>(),
    row<Type::CheckEmailAddressVerificationCodeRequest, CheckEmailAddressVerificationCodeRequestHandler, Unexpected,
        BeforeLogin>(),
    row<Type::UserSelfRegistrationRequest, UserSelfRegistrationRequestHandler, Unexpected, BeforeLogin>(),
    row<Type::SendEmailAddressVerificationCodeRequest, SendEmailAddressVerificationCodeRequestHandler, Unexpected,
        BeforeLogin>(),

    // Users: sessions and accounts.
    row<Type::UserSessionInfosRequest, UserSessionInfosRequestHandler, Decision<&decideUserSessionInfos>>(),
    row<Type::DeleteUserSessionRequest, DeleteUserSessionRequestHandler, Granted>(),
    row<Type::CreateUserRequest, CreateUserRequestHandler, AdminOnly>(),
    row<Type::SetUserNameRequest, SetUserNameRequestHandler, AdminOnly>(),
    row<Type::SetUserPasswordRequest, SetUserPasswordRequestHandler,
        Watch<SetUserPasswordPermissionWatcher, &SetUserPasswordRequest::userId>>(),
    row<Type::ForceUserToChangeItsPasswordRequest, ForceUserToChangeItsPasswordRequestHandler, AdminOnly>(),
    row<Type::SetUserProfileFieldsRequest, SetUserProfileFieldsRequestHandler,
        Watch<UpdateUserProfilePermissionWatcher, &SetUserProfileFieldsRequest::userId>>(),
    row<Type::SetUserStatusRequest, SetUserStatusRequestHandler, Decision<&decideSetUserStatus>>(),
    row<Type::SetUserAdminRoleRequest, SetUserAdminRoleRequestHandler, Decision<&decideSetUserAdminRole>>(),
    row<Type::SearchUserRequest, SearchUserRequestHandler, Watch<SearchUserPermissionWatcher>>(),
    row<Type::ImportUsersRequest, ImportUsersRequestHandler, AdminOnly>(),

    // Users: pictures and lists.
    row<Type::SetUserPictureRequest, SetUserPictureRequestHandler,
        Watch<UpdateUserProfilePermissionWatcher, &SetUserPictureRequest::userId>>(),
    row<Type::UserThumbnailsRequest, UserThumbnailsRequestHandler, Granted>(),
    row<Type::UserPictureRequest, UserPictureRequestHandler, Granted>(),
    row<Type::UserPicturesChecksumRequest, UserPicturesChecksumRequestHandler, Granted>(),
    row<Type::UsersByUserIdsRequest, UsersByUserIdsRequestHandler, Granted>(),

    // Users: permissions and server settings.
    row<Type::BasicGlobalPermissionsRequest, BasicGlobalPermissionsRequestHandler, Granted>(),
    row<Type::BasicPublicRoomPermissionsRequest, BasicPublicRoomPermissionsRequestHandler, Granted>(),
    row<Type::BasicPrivateRoomPermissionsRequest, BasicPrivateRoomPermissionsRequestHandler, Granted>(),
    row<Type::SetBasicGlobalPermissionsRequest, SetBasicGlobalPermissionsRequestHandler, AdminOnly>(),
    row<Type::SetBasicPublicRoomPermissionsRequest, SetBasicPublicRoomPermissionsRequestHandler, AdminOnly>(),
    row<Type::SetBasicPrivateRoomPermissionsRequest, SetBasicPrivateRoomPermissionsRequestHandler, AdminOnly>(),
    row<Type::SetPersonalGlobalPermissionsRequest, SetPersonalGlobalPermissionsRequestHandler, AdminOnly>(),
    row<Type::DirectoryServerOptionsRequest, DirectoryServerOptionsRequestHandler, AdminOnly>(),
    row<Type::SetDirectoryServerOptionsRequest, SetDirectoryServerOptionsRequestHandler, AdminOnly>(),
    row<Type::ServerPushNotificationOptionsRequest, ServerPushNotificationOptionsRequestHandler, AdminOnly>(),
    row<Type::SetServerPushNotificationOptionsRequest, SetServerPushNotificationOptionsRequestHandler, AdminOnly>(),
    row<Type::SmtpServerOptionsRequest, SmtpServerOptionsRequestHandler, AdminOnly>(),
    row<Type::SetSmtpServerOptionsRequest, SetSmtpServerOptionsRequestHandler, AdminOnly>(),
    row<Type::UserSelfRegistrationOptionsRequest, UserSelfRegistrationOptionsRequestHandler, AdminOnly>(),
    row<Type::SetUserSelfRegistrationOptionsRequest, SetUserSelfRegistrationOptionsRequestHandler, AdminOnly>(),
    row<Type::WebClientOptionsRequest, WebClientOptionsRequestHandler, AdminOnly>(),
    row<Type::SetWebClientOptionsRequest, SetWebClientOptionsRequestHandler, AdminOnly>(),
    row<Type::TestPushNotificationRequest, TestPushNotificationRequestHandler, AdminOnly>(),
    row<Type::SendTestEmailRequest, SendTestEmailRequestHandler, AdminOnly>(),

    // Text messages.
    row<Type::CreateTextMessageRequest, CreateTextMessageRequestHandler, Decision<&decideCreateTextMessage>>(),
    row<Type::UpdateTextMessageRequest, UpdateTextMessageRequestHandler, Decision<&decideUpdateTextMessage>>(),
    row<Type::DeleteTextMessageRequest, DeleteTextMessageRequestHandler,
        Watch<DeleteTextMessagePermissionWatcher, &DeleteTextMessageRequest::textMessageId>>(),
    row<Type::SetTextMessageTypeRequest, SetTextMessageTypeRequestHandler,
        Watch<UpdateTextMessagePermissionWatcher, &SetTextMessageTypeRequest::textMessageId,
              &SetTextMessageTypeRequest::textMessageType>>(),
    row<Type::SetTextMessagePriorityRequest, SetTextMessagePriorityRequestHandler,
        Watch<SetIssuePropertyPermissionWatcher, &SetTextMessagePriorityRequest::textMessageId>>(),
    row<Type::SetIssueTypeRequest, SetIssueTypeRequestHandler,
        Watch<SetIssuePropertyPermissionWatcher, &SetIssueTypeRequest::textMessageId>>(),
    row<Type::SetIssueStatusRequest, SetIssueStatusRequestHandler,
        Watch<SetIssuePropertyPermissionWatcher, &SetIssueStatusRequest::textMessageId>>(),
    row<Type::SetIssueAssigneesRequest, SetIssueAssigneesRequestHandler,
        Watch<SetIssuePropertyPermissionWatcher, &SetIssueAssigneesRequest::textMessageId>>(),
    row<Type::SetMeetingDateTimeDurationRequest, SetMeetingDateTimeDurationRequestHandler,
        Watch<UpdateTextMessagePermissionWatcher, &SetMeetingDateTimeDurationRequest::textMessageId>>(),
    row<Type::SetTextMessageUserReactionRequest, SetTextMessageUserReactionRequestHandler, Granted>(),
    row<Type::SetTextMessagesReadTimestampsRequest, SetTextMessagesReadTimestampsRequestHandler, Granted>(),
    row<Type::TextMessageSummaryChecksumsRequest, TextMessageSummaryChecksumsRequestHandler, Granted>(),
    row<Type::TextMessagePagesRequest, TextMessagePagesRequestHandler, Granted>(),
    row<Type::TextMessageIdToLastModifiedRequest, TextMessageIdToLastModifiedRequestHandler, Granted>(),
    row<Type::TextMessagesRequest, TextMessagesRequestHandler, Granted>(),
    row<Type::LatestTextMessagesInRoomRequest, LatestTextMessagesInRoomRequestHandler,
        Watch<ReadRoomContentPermissionWatcher, &LatestTextMessagesInRoomRequest::roomId>>(),
    row<Type::TextMessagesInRoomRequest, TextMessagesInRoomRequestHandler,
        Watch<ReadRoomContentPermissionWatcher, &TextMessagesInRoomRequest::roomId>>(),
    row<Type::TextMessageBundleRequest, TextMessageBundleRequestHandler, Granted>(),
    row<Type::TypingStateBroadcast, Relayed, Decision<&decideTypingState>>(),

    // Attachments.
    row<Type::AttachmentSummaryChecksumsRequest, AttachmentSummaryChecksumsRequestHandler, Granted>(),
    row<Type::AttachmentPagesRequest, AttachmentPagesRequestHandler,
        Watch<ReadRoomContentPermissionWatcher, &AttachmentPagesRequest::roomId>>(),
    row<Type::AttachmentIdToLastModifiedRequest, AttachmentIdToLastModifiedRequestHandler, Granted>(),
    row<Type::AttachmentsRequest, AttachmentsRequestHandler, Decision<&decideAttachments>>(),
    row<Type::CreateAttachmentRequest, CreateAttachmentRequestHandler, Decision<&decideCreateAttachment>>(),
    row<Type::DeleteAttachmentRequest, DeleteAttachmentRequestHandler,
        Watch<RenameOrDeleteAttachmentPermissionWatcher, &DeleteAttachmentRequest::attachmentId>>(),
    row<Type::MoveAttachmentToAnotherTextMessageRequest, MoveAttachmentToAnotherTextMessageRequestHandler,
        Watch<MoveAttachmentToAnotherTextMessagePermissionWatcher,
              &MoveAttachmentToAnotherTextMessageRequest::attachmentIdToBeMoved,
              &MoveAttachmentToAnotherTextMessageRequest::textMessageIdToMoveInto>>(),
    row<Type::RenameAttachmentRequest, RenameAttachmentRequestHandler,
        Watch<RenameOrDeleteAttachmentPermissionWatcher, &RenameAttachmentRequest::attachmentId>>(),
    row<Type::UpdateAttachmentStateRequest, UpdateAttachmentStateRequestHandler,
        Watch<UploadAttachmentPermissionWatcher, &UpdateAttachmentStateRequest::attachmentId>>(),
    row<Type::SetAttachmentFileChecksumRequest, SetAttachmentFileChecksumRequestHandler,
        Watch<UploadAttachmentPermissionWatcher, &SetAttachmentFileChecksumRequest::attachmentId>>(),
    row<Type::AttachmentFileInfoRequest, AttachmentFileInfoRequestHandler, Granted>(),
    row<Type::AppendAttachmentChunkRequest, AppendAttachmentChunkRequestHandler,
        Watch<UploadAttachmentPermissionWatcher, &AppendAttachmentChunkRequest::attachmentId>>(),
    row<Type::AttachmentChunkRequest, AttachmentChunkRequestHandler,
        Watch<DownloadAttachmentPermissionWatcher, &AttachmentChunkRequest::attachmentId>>(),
    row<Type::SetAttachmentThumbnailRequest, SetAttachmentThumbnailRequestHandler, Granted>(),
    row<Type::AttachmentThumbnailRequest, AttachmentThumbnailRequestHandler,
        Watch<DownloadAttachmentPermissionWatcher, &AttachmentThumbnailRequest::attachmentId>>(),
    row<Type::AttachmentChecksumCalculationProgressBroadcast, Relayed, Granted>(),

    // Rooms.
    row<Type::RoomsByRoomIdsRequest, RoomsByRoomIdsRequestHandler, Granted>(),
    row<Type::CreatePublicRoomRequest, CreatePublicRoomRequestHandler, Watch<CreatePublicRoomPermissionWatcher>>(),
    row<Type::DeleteRoomRequest, DeleteRoomRequestHandler,
        Watch<DeleteRoomPermissionWatcher, &DeleteRoomRequest::roomId>>(),
    row<Type::RenamePublicRoomRequest, RenamePublicRoomRequestHandler,
        Watch<ModeratePublicRoomPermissionWatcher, &RenamePublicRoomRequest::roomId>>(),
    row<Type::CreatePrivateRoomRequest, CreatePrivateRoomRequestHandler,
        Watch<CreatePrivateRoomPermissionWatcher, &CreatePrivateRoomRequest::userId>>(),
    row<Type::SetSpecificRoomPermissionsRequest, SetSpecificRoomPermissionsRequestHandler,
        Watch<ModeratePublicRoomPermissionWatcher, &SetSpecificRoomPermissionsRequest::roomId>>(),
    row<Type::ClearChatHistoryRequest, ClearChatHistoryRequestHandler,
        Watch<DeleteRoomPermissionWatcher, &ClearChatHistoryRequest::roomId>>(),
    row<Type::SetAutoAddNewUsersToRoomRequest, SetAutoAddNewUsersToRoomRequestHandler,
        Watch<ModeratePublicRoomPermissionWatcher, &SetAutoAddNewUsersToRoomRequest::roomId>>(),
    row<Type::SetCanUsersSelfAddToRoomRequest, SetCanUsersSelfAddToRoomRequestHandler,
        Watch<ModeratePublicRoomPermissionWatcher, &SetCanUsersSelfAddToRoomRequest::roomId>>(),
    row<Type::SetCanUsersSelfRemoveFromRoomRequest, SetCanUsersSelfRemoveFromRoomRequestHandler,
        Watch<ModeratePublicRoomPermissionWatcher, &SetCanUsersSelfRemoveFromRoomRequest::roomId>>(),
    row<Type::ClonePublicRoomRequest, ClonePublicRoomRequestHandler,
        Watch<ClonePublicRoomPermissionWatcher, &ClonePublicRoomRequest::roomIdToBeCloned>>(),
    row<Type::SetRoomPictureRequest, SetRoomPictureRequestHandler,
        Watch<ModeratePublicRoomPermissionWatcher, &SetRoomPictureRequest::roomId>>(),
    row<Type::UsersToRoomsChartRequest, UsersToRoomsChartRequestHandler, Granted>(),
    row<Type::RoomPicturesChecksumRequest, RoomPicturesChecksumRequestHandler, Granted>(),
    row<Type::RoomPictureRequest, RoomPictureRequestHandler, Granted>(),

    // Memberships.
    row<Type::AddUserToPublicRoomRequest, AddUserToPublicRoomRequestHandler, Decision<&decideAddUserToPublicRoom>>(),
    row<Type::AddUserToPublicRoomsRequest, AddUserToPublicRoomsRequestHandler, Decision<&decideAddUserToPublicRooms>>(),
    row<Type::RemoveUserFromPublicRoomRequest, RemoveUserFromPublicRoomRequestHandler,
        Watch<RemoveUserFromPublicRoomPermissionWatcher, &RemoveUserFromPublicRoomRequest::userId,
              &RemoveUserFromPublicRoomRequest::roomId>>(),
    row<Type::SetPersonalRoomPermissionsRequest, SetPersonalRoomPermissionsRequestHandler,
        Watch<ModeratePublicRoomPermissionWatcher, &SetPersonalRoomPermissionsRequest::roomId>>(),
    row<Type::SetPublicRoomModeratorRequest, SetPublicRoomModeratorRequestHandler,
        Watch<SetPublicRoomModeratorPermissionWatcher, &SetPublicRoomModeratorRequest::roomId,
              &SetPublicRoomModeratorRequest::targetUserId, &SetPublicRoomModeratorRequest::isModerator>>(),
    row<Type::SetRoomArchivedRequest, SetRoomArchivedRequestHandler,
        Watch<SetRoomPinnedOrArchivedOrMutedPermissionWatcher, &SetRoomArchivedRequest::roomId>>(),
    row<Type::SetRoomPinnedRequest, SetRoomPinnedRequestHandler,
        Watch<SetRoomPinnedOrArchivedOrMutedPermissionWatcher, &SetRoomPinnedRequest::roomId>>(),
    row<Type::SetRoomNotificationsMutedRequest, SetRoomNotificationsMutedRequestHandler,
        Watch<SetRoomPinnedOrArchivedOrMutedPermissionWatcher, &SetRoomNotificationsMutedRequest::roomId>>(),

    // Calls, media and intercom.
    row<Type::StartCallRequest, StartCallRequestHandler, Watch<CanCallPermissionWatcher, &StartCallRequest::roomId>>(),
    row<Type::AcceptCallRequest, AcceptCallRequestHandler,
        Watch<CanCallPermissionWatcher, &AcceptCallRequest::roomId>>(),
    row<Type::EndCallRequest, EndCallRequestHandler, Granted>(),
    row<Type::SendNudgeRequest, SendNudgeRequestHandler,
        Watch<CanSendNudgePermissionWatcher, &SendNudgeRequest::roomId>>(),
    row<Type::SetUserIntercomSummaryRequest, SetUserIntercomSummaryRequestHandler, Granted>(),
    row<Type::UserIntercomSummariesRequest, UserIntercomSummariesRequestHandler, Granted>(),
    row<Type::SetVoIPDeviceTokenRequest, SetVoIPDeviceTokenRequestHandler, Granted>(),
    row<Type::TransmitSvcVideoFrameRequest, TransmitSvcVideoFrameRequestHandler, Granted>(),
    row<Type::TransmitVideoFrameRequest, TransmitVideoFrameRequestHandler, Granted>(),
    row<Type::SendScreenVideoFrameRequest, SendScreenVideoFrameRequestHandler,
        Watch<ShareScreenPermissionWatcher, &SendScreenVideoFrameRequest::roomId>>(),
    row<Type::KeyFrameForScreenSharingRequiredRequest, KeyFrameForScreenSharingRequiredRequestHandler, Granted>(),
    row<Type::SetRemoteControlEnabledRequest, SetRemoteControlEnabledRequestHandler, Granted>(),
    // Invitations are taken and not served.
    row<Type::SendInviteRequest, NotServed, Granted>(),
    row<Type::AcceptInviteRequest, NotServed, Granted>(),
    row<Type::DeclineInviteRequest, NotServed, Granted>(),
    row<Type::CameraSnapshotBroadcast, Relayed, Granted>(),
    row<Type::NotifyScreenSharingFinishedCommand, Relayed, Granted>(),
    row<Type::SvcVideoFrameEventConfirmationCommand, Relayed, Granted>(),
    row<Type::RemoteUserInputEvent, Relayed, Granted>(),
};

// ---- The proof that the table is whole, and the index by type number.

constexpr int rowIndexOf(NetworkMessageType::Value type)
{
    int found = -1;
    for (int i = 0; i < int(std::size(Rows)); ++i) {
        if (Rows[i].type == type) {
            if (found != -1)
                return -2; // twice
            found = i;
        }
    }
    return found;
}

constexpr bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A request type has exactly one row, with its handler (or the mark that none serves it), its permission rule and
// its login state; any other type has at most one.
constexpr bool isRegisteredOnce(NetworkMessageType::Value type, std::string_view name)
{
    const int index = rowIndexOf(type);
    if (index == -2)
        return false;
    if (index == -1)
        return !endsWith(name, "Request");
    const RequestRegistration &registration = Rows[index].registration;
    return registration.createHandler != nullptr && registration.permission != nullptr;
}

#define TESMAR_CHECK_REQUEST_ROW(name, number)                                                                         \
    static_assert(isRegisteredOnce(NetworkMessageType::name, #name), #name " needs exactly one request row");
TESMAR_NETWORK_MESSAGE_TYPES(TESMAR_CHECK_REQUEST_ROW)
#undef TESMAR_CHECK_REQUEST_ROW

#define TESMAR_TYPE_NUMBER(name, number) number,
constexpr int TypeNumberCount = std::max({TESMAR_NETWORK_MESSAGE_TYPES(TESMAR_TYPE_NUMBER)}) + 1;
#undef TESMAR_TYPE_NUMBER

// The row of every type number, by index: -1 for none. One array read per message.
constexpr std::array<qint16, TypeNumberCount> RowIndexByType = [] {
    std::array<qint16, TypeNumberCount> indexes{};
    indexes.fill(-1);
    for (int i = 0; i < int(std::size(Rows)); ++i)
        indexes[Rows[i].type] = qint16(i);
    return indexes;
}();

} // namespace

const RequestRegistration *findRequestRegistration(NetworkMessageType type)
{
    const int number = type.toInt();
    if (number < 0 || number >= TypeNumberCount)
        return nullptr;
    const int index = RowIndexByType[number];
    return index < 0 ? nullptr : &Rows[index].registration;
}

Permission refuseUnexpectedMessage(const NetworkMessage &message)
{
    const QString text = QStringLiteral("Unexpected NetworkMessage: ") + message.toString();
    qWarning().noquote() << text;
    return Permission::denied(QStringLiteral("PermissionManager: ") + text);
}

RequestHandler *createPreLoginRequestHandler(const Request &request, ZureduDovado *server,
                                             const QByteArray &connectionId)
{
    const RequestRegistration *registration = findRequestRegistration(request.type());
    if (!registration || registration->login != RequestLogin::BeforeLogin)
        return nullptr;
    RequestHandler *handler = registration->createHandler(request);
    if (handler) {
        handler->initialize(-1, server, connectionId, QByteArray());
        handler->setRequest(request);
    }
    return handler;
}

RequestHandler *createRequestHandler(const Request &request, qint64 userId, const QByteArray &userSessionId,
                                     ZureduDovado *server, const QByteArray &connectionId)
{
    const RequestRegistration *registration = findRequestRegistration(request.type());
    if (!registration || registration->login != RequestLogin::AfterLogin)
        return nullptr;
    RequestHandler *handler = registration->createHandler(request);
    if (handler) {
        handler->initialize(userId, server, connectionId, userSessionId);
        handler->setRequest(request);
    }
    return handler;
}

} // namespace network_message_processor_impl
