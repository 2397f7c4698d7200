#include "request_registry.h"

#include "request_decisions.h"
#include "request_handler_factories.h"
#include "unseen_subjects.h"

#include "attachment/append_attachment_chunk_request_handler.h"
#include "attachment/attachment_change_request_handlers.h"
#include "attachment/attachment_content_request_handlers.h"
#include "attachment/attachment_sync_request_handlers.h"
#include "call/call_handlers.h"
#include "call/intercom_handlers.h"
#include "call/relayed_message_handlers.h"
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

#include "network_message.h"
#include "network_message_class.h"
#include "request.h"
#include "requester_standing.h"
#include "response.h"
#include "response_error.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <concepts>
#include <string_view>
#include <type_traits>

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

using Type = NetworkMessageType;

template <NetworkMessageType::Value MessageType>
using MessageOf = typename NetworkMessageClass<MessageType>::Class;

// ---- Permission rules. Each is a type with its kind (RuleKind) and `template <Type> judge(message, inputs)`; a
// watcher is built for this one question and gone at the end of its statement.

// Granted to every logged-in user: the request reads what every user may read, or touches only the requester's
// own session, settings and streams, and its handler neither refuses nor leaves anything out.
struct Granted {
    static constexpr RuleKind kind = RuleKind::Grants;
    template <NetworkMessageType::Value>
    static RuleVerdict judge(const NetworkMessage &, const RuleInputs &)
    {
        return Permission::granted();
    }
};

// Granted to every logged-in user, and answered with what the requester may see: his own rooms, his room mates,
// the details he may read. Asking about a room he is not in gets the empty answer, not a refusal, so that the
// answer tells nobody which rooms exist.
struct VisibleOnly {
    static constexpr RuleKind kind = RuleKind::LimitsTheAnswer;
    template <NetworkMessageType::Value>
    static RuleVerdict judge(const NetworkMessage &, const RuleInputs &)
    {
        return RuleVerdict::limited();
    }
};

// Never sent by a logged-in client on purpose: refused as unexpected.
struct Unexpected {
    static constexpr RuleKind kind = RuleKind::Judges;
    template <NetworkMessageType::Value>
    static RuleVerdict judge(const NetworkMessage &message, const RuleInputs &)
    {
        return refuseUnexpectedMessage(message);
    }
};

// A fixed refusal with this explanation.
template <const char *Explanation>
struct Refused {
    static constexpr RuleKind kind = RuleKind::Judges;
    template <NetworkMessageType::Value>
    static RuleVerdict judge(const NetworkMessage &, const RuleInputs &)
    {
        return Permission::denied(QString::fromLatin1(Explanation));
    }
};

// The watcher built from these fields of the message, in this order, then the requester and the engine.
template <class Watcher, auto... Fields>
struct Watch {
    static constexpr RuleKind kind = RuleKind::Judges;
    template <NetworkMessageType::Value MessageType>
    static RuleVerdict judge(const NetworkMessage &networkMessage, const RuleInputs &inputs)
    {
        if constexpr (sizeof...(Fields) == 0) {
            return Watcher(inputs.requesterUserId, inputs.engine).permission();
        } else {
            static_assert(!std::is_void_v<MessageOf<MessageType>>, "the message class of a watched type is known");
            // The type decides the class, so the cast cannot miss.
            const auto &message = static_cast<const MessageOf<MessageType> &>(networkMessage);
            return Watcher((message.*Fields)()..., inputs.requesterUserId, inputs.engine).permission();
        }
    }
};

using AdminOnly = Watch<AdminActionPermissionWatcher>;

// A decision of its own (request_decisions.h), for the types whose answer depends on more than one watcher built
// from the message's fields, or on more than the engine. Its kind is Judges unless the row says it also limits the
// answer.
template <auto Decide, RuleKind Kind = RuleKind::Judges>
struct Decision {
    static constexpr RuleKind kind = Kind;
    template <NetworkMessageType::Value MessageType>
    static RuleVerdict judge(const NetworkMessage &networkMessage, const RuleInputs &inputs)
    {
        const auto &message = static_cast<const MessageOf<MessageType> &>(networkMessage);
        if constexpr (std::is_invocable_v<decltype(Decide), const MessageOf<MessageType> &, const RuleInputs &>)
            return Decide(message, inputs);
        else
            return Decide(message, inputs.requesterUserId, inputs.engine);
    }
};

// The members of the room the message names, and nobody else.
template <auto RoomId>
struct MembersOnly {
    static constexpr RuleKind kind = RuleKind::Judges;
    template <NetworkMessageType::Value MessageType>
    static RuleVerdict judge(const NetworkMessage &networkMessage, const RuleInputs &inputs)
    {
        const auto &message = static_cast<const MessageOf<MessageType> &>(networkMessage);
        return RequesterStanding::isRoomMember(inputs.engine, inputs.requesterUserId, (message.*RoomId)())
            ? Permission::granted()
            : Permission::denied();
    }
};

// Pings over UDP belong to the datagram channel, never to a framed connection.
constexpr char UnsupportedProtocol[] = "Unsupported Protocol";

// ---- Handlers. A handler class names its request class; a row without handler says which kind it is.

// Broadcasts and commands that are passed on to other clients rather than answered: Relay::handle(message,
// server, session, connection) takes the row's message class (relayed_message_handlers.h).
// A second class, when given, acts for the sender whatever the rule decides (Always::handle, the same arguments).
struct NothingElse;
template <class RelayClass, class AlwaysClass = NothingElse>
struct Relayed {
    using Relay = RelayClass;
    using Always = AlwaysClass;
};
// Requests the server takes from a logged-in client but does not serve: the processor answers "Unhandled case".
struct NotServed {};

template <class Handler>
constexpr bool IsRelayed = false;
template <class Relay, class Always>
constexpr bool IsRelayed<Relayed<Relay, Always>> = true;

// The request's own error answer, for a request whose refusal the error-response factory cannot answer.
template <class ResponseClass>
struct AnsweredBy {
    static Response *answer(quint32 requestId, const ResponseError &error)
    {
        return new ResponseClass(requestId, error);
    }
};
// The factory's answer.
struct FactoryAnswer;

struct RequestRow {
    NetworkMessageType::Value type;
    RequestRegistration registration;
};

template <NetworkMessageType::Value MessageType, class Rule>
RuleVerdict judgeMessage(const NetworkMessage &message, const RuleInputs &inputs)
{
    RuleVerdict verdict = Rule::template judge<MessageType>(message, inputs);
    // A rule decides within its kind: one that grants never refuses, one that judges never limits silently.
    Q_ASSERT(Rule::kind != RuleKind::Grants || (verdict.isGranted() && !verdict.isAnswerLimited));
    Q_ASSERT(Rule::kind != RuleKind::Judges || !verdict.isAnswerLimited);
    // A refusal about what the requester may not see reads as one about a missing id (unseen_subjects.h).
    if constexpr (!std::is_void_v<MessageOf<MessageType>>) {
        if (!verdict.isGranted())
            return hidingUnseenSubjects(verdict, static_cast<const MessageOf<MessageType> &>(message), inputs);
    }
    return verdict;
}

// A handler that answers only part of a long list says which part (its answeredPart).
template <class Handler, class Message>
concept AnswersPart = requires(const Message &whole) {
    { Handler::answeredPart(whole) } -> std::same_as<Message>;
};

// The rule, and the wording of its refusal, look at the part of the message that its handler answers, so that
// the refusal of a request that names a million ids costs no more look-ups than its answer would. Such a request
// gets what its handler gives it: the answer for its first ids, or the refusal that one of them earns.
template <NetworkMessageType::Value MessageType, class Rule, class Handler>
RuleVerdict judge(const NetworkMessage &message, const RuleInputs &inputs)
{
    if constexpr (std::is_void_v<MessageOf<MessageType>>) {
        return judgeMessage<MessageType, Rule>(message, inputs);
    } else if constexpr (AnswersPart<Handler, MessageOf<MessageType>>) {
        const auto answered = Handler::answeredPart(static_cast<const MessageOf<MessageType> &>(message));
        return judgeMessage<MessageType, Rule>(answered, inputs);
    } else {
        return judgeMessage<MessageType, Rule>(message, inputs);
    }
}

template <NetworkMessageType::Value MessageType, class Relay>
void relay(const NetworkMessage &message, ZureduDovado *server, UserSession *session, TcpConnection *connection)
{
    // The type decides the class, so the cast cannot miss.
    Relay::handle(static_cast<const MessageOf<MessageType> &>(message), server, session, connection);
}

template <NetworkMessageType::Value MessageType, class Handler>
constexpr RequestHandler *(*handlerFactory())(const Request &)
{
    static_assert(std::is_same_v<typename Handler::RequestType, MessageOf<MessageType>>,
                  "a row's handler answers the request class of the row's type");
    return &newRequestHandler<Handler>;
}

// A type served after login: its handler (or relay, or NotServed), its rule and, for a request whose refusal the
// error-response factory cannot answer, its own error answer.
template <NetworkMessageType::Value MessageType, class Handler, class Rule, class ErrorAnswer = FactoryAnswer>
constexpr RequestRow row()
{
    static_assert(Rule::kind == RuleKind::Grants || Rule::kind == RuleKind::LimitsTheAnswer
                      || Rule::kind == RuleKind::Judges,
                  "a row's rule states its kind");
    static_assert(Rule::kind != RuleKind::LimitsTheAnswer || !std::is_same_v<Handler, NotServed>,
                  "only an answer that is given can be limited");
    constexpr auto rule = &judge<MessageType, Rule, Handler>;
    constexpr ErrorAnswerFunction errorAnswer = [] {
        if constexpr (std::is_same_v<ErrorAnswer, FactoryAnswer>)
            return ErrorAnswerFunction(nullptr);
        else
            return &ErrorAnswer::answer;
    }();
    if constexpr (std::is_same_v<Handler, NotServed>) {
        return {MessageType, {nullptr, rule, nullptr, RequestLogin::AfterLogin, Rule::kind, nullptr, errorAnswer}};
    } else if constexpr (IsRelayed<Handler>) {
        constexpr RelayFunction always = [] {
            if constexpr (std::is_same_v<typename Handler::Always, NothingElse>)
                return RelayFunction(nullptr);
            else
                return &relay<MessageType, typename Handler::Always>;
        }();
        return {MessageType,
                {nullptr, rule, &relay<MessageType, typename Handler::Relay>, RequestLogin::AfterLogin, Rule::kind,
                 always, errorAnswer}};
    } else {
        return {MessageType,
                {handlerFactory<MessageType, Handler>(), rule, nullptr, RequestLogin::AfterLogin, Rule::kind, nullptr,
                 errorAnswer}};
    }
}

// ---- Caps on the lists of ids a request names (MaxListLength), applied before the rule and the look-ups.

template <class Accessor>
struct ListOwner;
template <class Class, class List>
struct ListOwner<List (Class::*)() const> {
    using Message = Class;
};

// The first MaxListLength entries of the list.
template <class T>
FlatSet<T> firstOf(const FlatSet<T> &list)
{
    return FlatSet<T>(list.values().first(MaxListLength));
}
template <class Key, class T>
QMap<Key, T> firstOf(const QMap<Key, T> &list)
{
    QMap<Key, T> first;
    for (auto it = list.cbegin(); it != list.cend() && first.size() < MaxListLength; ++it)
        first.insert(first.cend(), it.key(), it.value());
    return first;
}

// A request that reads, with this list as its one field: of a longer list, the first MaxListLength entries are
// judged and answered.
template <auto List>
struct AnswersFirst {
    using Message = typename ListOwner<decltype(List)>::Message;
    static CappedRequest cap(const Request &request)
    {
        // The row's type decides the class, so the cast cannot miss.
        const auto &message = static_cast<const Message &>(request);
        if ((message.*List)().size() <= MaxListLength)
            return {};
        return {std::make_unique<Message>(message.requestId(), firstOf((message.*List)())), QString()};
    }
};

// A request that changes something: refused whole when any of these lists is longer than MaxListLength.
template <auto List, auto... MoreLists>
struct RefusedPast {
    using Message = typename ListOwner<decltype(List)>::Message;
    static CappedRequest cap(const Request &request)
    {
        const auto &message = static_cast<const Message &>(request);
        qsizetype longest = (message.*List)().size();
        ((longest = std::max<qsizetype>(longest, (message.*MoreLists)().size())), ...);
        if (longest <= MaxListLength)
            return {};
        return {nullptr, listTooLongRefusal(longest)};
    }
};

// The row of a type whose request names lists of ids, with their cap.
template <NetworkMessageType::Value MessageType, class Handler, class Rule, class Cap>
constexpr RequestRow cappedRow()
{
    static_assert(std::is_same_v<typename Cap::Message, MessageOf<MessageType>>, "a row's cap reads its own class");
    RequestRow capped = row<MessageType, Handler, Rule>();
    capped.registration.capList = &Cap::cap;
    return capped;
}

// A type served before login, for anyone: its handler and no rule.
template <NetworkMessageType::Value MessageType, class Handler>
constexpr RequestRow beforeLogin()
{
    return {MessageType, {handlerFactory<MessageType, Handler>(), nullptr, nullptr, RequestLogin::BeforeLogin}};
}

// One row per type a client may send: who may send it (the rule) and what answers it (the handler or the relay).
// To add a request type: its message class, its handler class and one row here.
constexpr RequestRow Rows[] = {
    // Handshake, login and logout.
    beforeLogin<Type::HandshakeRequest, HandshakeRequestHandler>(),
    beforeLogin<Type::InitConnectionRequest, InitConnectionRequestHandler>(),
    beforeLogin<Type::LoginRequest, LoginRequestHandler>(),
    row<Type::LogoutRequest, LogoutRequestHandler, Granted>(),
    row<Type::RenewWebApiAccessTokenRequest, RenewWebApiAccessTokenRequestHandler,
        Watch<CanRenewWebApiAccessTokenPermissionWatcher, &RenewWebApiAccessTokenRequest::targetUserId>>(),

    // Diagnostics.
    beforeLogin<Type::TcpPingRequest, TcpPingRequestHandler>(),
    row<Type::SetUserSessionDiagnosticSettingsRequest, SetUserSessionDiagnosticSettingsRequestHandler, Granted>(),
    row<Type::ServerHealthRequest, ServerHealthRequestHandler, AdminOnly>(),
    row<Type::PingScoresRequest, PingScoresRequestHandler, VisibleOnly>(),
    row<Type::PingTimesRequest, PingTimesRequestHandler, VisibleOnly>(),
    row<Type::SimulateServerCrashRequest, SimulateServerCrashRequestHandler,
        Decision<&request_decisions::simulateServerCrash>>(),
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
    cappedRow<Type::PresenceStatusesRequest, PresenceStatusesRequestHandler, VisibleOnly,
              AnswersFirst<&PresenceStatusesRequest::userIds>>(),

    // Users: self-registration before login.
    beforeLogin<Type::UserSelfRegistrationRequirementsRequest, UserSelfRegistrationRequirementsRequestHandler>(),
    beforeLogin<Type::IsUserNameAvailableRequest, IsUserNameAvailableRequestHandler>(),
    beforeLogin<Type::CheckEmailAddressVerificationCodeRequest, CheckEmailAddressVerificationCodeRequestHandler>(),
    beforeLogin<Type::UserSelfRegistrationRequest, UserSelfRegistrationRequestHandler>(),
    beforeLogin<Type::SendEmailAddressVerificationCodeRequest, SendEmailAddressVerificationCodeRequestHandler>(),

    // Users: sessions and accounts.
    row<Type::UserSessionInfosRequest, UserSessionInfosRequestHandler,
        Decision<&request_decisions::userSessionInfos>>(),
    row<Type::DeleteUserSessionRequest, DeleteUserSessionRequestHandler,
        Decision<&request_decisions::deleteUserSession>>(),
    row<Type::CreateUserRequest, CreateUserRequestHandler, AdminOnly>(),
    row<Type::SetUserNameRequest, SetUserNameRequestHandler, AdminOnly>(),
    row<Type::SetUserPasswordRequest, SetUserPasswordRequestHandler,
        Watch<SetUserPasswordPermissionWatcher, &SetUserPasswordRequest::userId>>(),
    row<Type::ForceUserToChangeItsPasswordRequest, ForceUserToChangeItsPasswordRequestHandler, AdminOnly>(),
    row<Type::SetUserProfileFieldsRequest, SetUserProfileFieldsRequestHandler,
        Watch<UpdateUserProfilePermissionWatcher, &SetUserProfileFieldsRequest::userId>>(),
    row<Type::SetUserStatusRequest, SetUserStatusRequestHandler, Decision<&request_decisions::setUserStatus>>(),
    row<Type::SetUserAdminRoleRequest, SetUserAdminRoleRequestHandler,
        Decision<&request_decisions::setUserAdminRole>>(),
    row<Type::SearchUserRequest, SearchUserRequestHandler, Watch<SearchUserPermissionWatcher>>(),
    row<Type::ImportUsersRequest, ImportUsersRequestHandler, AdminOnly>(),

    // Users: pictures and lists.
    row<Type::SetUserPictureRequest, SetUserPictureRequestHandler,
        Watch<UpdateUserProfilePermissionWatcher, &SetUserPictureRequest::userId>>(),
    cappedRow<Type::UserThumbnailsRequest, UserThumbnailsRequestHandler, Granted,
              AnswersFirst<&UserThumbnailsRequest::userIds>>(),
    row<Type::UserPictureRequest, UserPictureRequestHandler, Granted>(),
    row<Type::UserPicturesChecksumRequest, UserPicturesChecksumRequestHandler, VisibleOnly>(),
    cappedRow<Type::UsersByUserIdsRequest, UsersByUserIdsRequestHandler, VisibleOnly,
              AnswersFirst<&UsersByUserIdsRequest::userIds>>(),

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
    row<Type::CreateTextMessageRequest, CreateTextMessageRequestHandler,
        Decision<&request_decisions::createTextMessage>>(),
    row<Type::UpdateTextMessageRequest, UpdateTextMessageRequestHandler,
        Decision<&request_decisions::updateTextMessage>>(),
    row<Type::DeleteTextMessageRequest, DeleteTextMessageRequestHandler,
        Decision<&request_decisions::deleteTextMessage>>(),
    row<Type::SetTextMessageTypeRequest, SetTextMessageTypeRequestHandler,
        Watch<UpdateTextMessagePermissionWatcher, &SetTextMessageTypeRequest::textMessageId,
              &SetTextMessageTypeRequest::textMessageType>>(),
    row<Type::SetTextMessagePriorityRequest, SetTextMessagePriorityRequestHandler,
        Watch<SetIssuePropertyPermissionWatcher, &SetTextMessagePriorityRequest::textMessageId>>(),
    row<Type::SetIssueTypeRequest, SetIssueTypeRequestHandler,
        Watch<SetIssuePropertyPermissionWatcher, &SetIssueTypeRequest::textMessageId>>(),
    row<Type::SetIssueStatusRequest, SetIssueStatusRequestHandler,
        Watch<SetIssuePropertyPermissionWatcher, &SetIssueStatusRequest::textMessageId>>(),
    cappedRow<Type::SetIssueAssigneesRequest, SetIssueAssigneesRequestHandler,
              Watch<SetIssuePropertyPermissionWatcher, &SetIssueAssigneesRequest::textMessageId>,
              RefusedPast<&SetIssueAssigneesRequest::issueAssigneesUserIds>>(),
    row<Type::SetMeetingDateTimeDurationRequest, SetMeetingDateTimeDurationRequestHandler,
        Watch<UpdateTextMessagePermissionWatcher, &SetMeetingDateTimeDurationRequest::textMessageId>>(),
    row<Type::SetTextMessageUserReactionRequest, SetTextMessageUserReactionRequestHandler,
        Decision<&request_decisions::setTextMessageUserReaction>>(),
    // The engine keeps the marks of the messages the requester may see, and the answer names the others.
    row<Type::SetTextMessagesReadTimestampsRequest, SetTextMessagesReadTimestampsRequestHandler,
        Decision<&request_decisions::setTextMessagesReadTimestamps, RuleKind::LimitsTheAnswer>>(),
    row<Type::TextMessageSummaryChecksumsRequest, TextMessageSummaryChecksumsRequestHandler, VisibleOnly>(),
    row<Type::TextMessagePagesRequest, TextMessagePagesRequestHandler, VisibleOnly>(),
    row<Type::TextMessageIdToLastModifiedRequest, TextMessageIdToLastModifiedRequestHandler, VisibleOnly>(),
    cappedRow<Type::TextMessagesRequest, TextMessagesRequestHandler, VisibleOnly,
              AnswersFirst<&TextMessagesRequest::textMessageIds>>(),
    row<Type::LatestTextMessagesInRoomRequest, LatestTextMessagesInRoomRequestHandler,
        Watch<ReadRoomContentPermissionWatcher, &LatestTextMessagesInRoomRequest::roomId>>(),
    row<Type::TextMessagesInRoomRequest, TextMessagesInRoomRequestHandler,
        Watch<ReadRoomContentPermissionWatcher, &TextMessagesInRoomRequest::roomId>>(),
    cappedRow<Type::TextMessageBundleRequest, TextMessageBundleRequestHandler, VisibleOnly,
              AnswersFirst<&TextMessageBundleRequest::roomIdToMinTextMessageIdMap>>(),
    row<Type::TypingStateBroadcast, Relayed<TypingStateBroadcastHandler>, Decision<&request_decisions::typingState>>(),

    // Attachments.
    row<Type::AttachmentSummaryChecksumsRequest, AttachmentSummaryChecksumsRequestHandler, VisibleOnly>(),
    row<Type::AttachmentPagesRequest, AttachmentPagesRequestHandler,
        Watch<ReadRoomContentPermissionWatcher, &AttachmentPagesRequest::roomId>>(),
    row<Type::AttachmentIdToLastModifiedRequest, AttachmentIdToLastModifiedRequestHandler, VisibleOnly>(),
    cappedRow<Type::AttachmentsRequest, AttachmentsRequestHandler, Decision<&request_decisions::attachments>,
              AnswersFirst<&AttachmentsRequest::attachmentIds>>(),
    row<Type::CreateAttachmentRequest, CreateAttachmentRequestHandler,
        Decision<&request_decisions::createAttachment>>(),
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
    row<Type::AttachmentFileInfoRequest, AttachmentFileInfoRequestHandler, VisibleOnly>(),
    row<Type::AppendAttachmentChunkRequest, AppendAttachmentChunkRequestHandler,
        Watch<UploadAttachmentPermissionWatcher, &AppendAttachmentChunkRequest::attachmentId>>(),
    row<Type::AttachmentChunkRequest, AttachmentChunkRequestHandler,
        Watch<DownloadAttachmentPermissionWatcher, &AttachmentChunkRequest::attachmentId>>(),
    row<Type::SetAttachmentThumbnailRequest, SetAttachmentThumbnailRequestHandler,
        Decision<&request_decisions::setAttachmentThumbnail>>(),
    row<Type::AttachmentThumbnailRequest, AttachmentThumbnailRequestHandler,
        Watch<DownloadAttachmentPermissionWatcher, &AttachmentThumbnailRequest::attachmentId>>(),
    row<Type::AttachmentChecksumCalculationProgressBroadcast,
        Relayed<AttachmentChecksumCalculationProgressBroadcastHandler>,
        Decision<&request_decisions::attachmentChecksumCalculationProgress, RuleKind::LimitsTheAnswer>>(),

    // Rooms.
    cappedRow<Type::RoomsByRoomIdsRequest, RoomsByRoomIdsRequestHandler, VisibleOnly,
              AnswersFirst<&RoomsByRoomIdsRequest::roomIds>>(),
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
    row<Type::UsersToRoomsChartRequest, UsersToRoomsChartRequestHandler, VisibleOnly>(),
    row<Type::RoomPicturesChecksumRequest, RoomPicturesChecksumRequestHandler, VisibleOnly>(),
    row<Type::RoomPictureRequest, RoomPictureRequestHandler, VisibleOnly>(),

    // Memberships.
    row<Type::AddUserToPublicRoomRequest, AddUserToPublicRoomRequestHandler,
        Decision<&request_decisions::addUserToPublicRoom>>(),
    cappedRow<Type::AddUserToPublicRoomsRequest, AddUserToPublicRoomsRequestHandler,
              Decision<&request_decisions::addUserToPublicRooms>, RefusedPast<&AddUserToPublicRoomsRequest::roomIds>>(),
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
    cappedRow<Type::StartCallRequest, StartCallRequestHandler,
              Watch<CanCallPermissionWatcher, &StartCallRequest::roomId>,
              RefusedPast<&StartCallRequest::calleeUserIds>>(),
    row<Type::AcceptCallRequest, AcceptCallRequestHandler,
        Watch<CanCallPermissionWatcher, &AcceptCallRequest::roomId>>(),
    // Only a member ends the room's call for everybody in it.
    row<Type::EndCallRequest, EndCallRequestHandler, MembersOnly<&EndCallRequest::roomId>>(),
    cappedRow<Type::SendNudgeRequest, SendNudgeRequestHandler,
              Watch<CanSendNudgePermissionWatcher, &SendNudgeRequest::roomId>,
              RefusedPast<&SendNudgeRequest::userIds>>(),
    // The summary is kept with only the rooms in which the user may do what it says.
    cappedRow<
        Type::SetUserIntercomSummaryRequest, SetUserIntercomSummaryRequestHandler, VisibleOnly,
        RefusedPast<&SetUserIntercomSummaryRequest::listenInRoomIds, &SetUserIntercomSummaryRequest::talkToRoomIds,
                    &SetUserIntercomSummaryRequest::watchVideoInRoomIds,
                    &SetUserIntercomSummaryRequest::streamVideoToRoomIds>>(),
    row<Type::UserIntercomSummariesRequest, UserIntercomSummariesRequestHandler, VisibleOnly>(),
    row<Type::SetVoIPDeviceTokenRequest, SetVoIPDeviceTokenRequestHandler, Granted>(),
    row<Type::TransmitSvcVideoFrameRequest, TransmitSvcVideoFrameRequestHandler, Granted>(),
    row<Type::TransmitVideoFrameRequest, TransmitVideoFrameRequestHandler, Granted>(),
    row<Type::SendScreenVideoFrameRequest, SendScreenVideoFrameRequestHandler,
        Watch<ShareScreenPermissionWatcher, &SendScreenVideoFrameRequest::roomId>>(),
    // The refusal is the type's own response with the error, which the error-response factory does not build.
    row<Type::KeyFrameForScreenSharingRequiredRequest, KeyFrameForScreenSharingRequiredRequestHandler,
        Decision<&request_decisions::keyFrameForScreenSharingRequired>,
        AnsweredBy<KeyFrameForScreenSharingRequiredResponse>>(),
    cappedRow<Type::SetRemoteControlEnabledRequest, SetRemoteControlEnabledRequestHandler,
              Decision<&request_decisions::setRemoteControlEnabled>,
              RefusedPast<&SetRemoteControlEnabledRequest::enabledUserIds>>(),
    // Invitations are taken and not served.
    row<Type::SendInviteRequest, NotServed, Granted>(),
    row<Type::AcceptInviteRequest, NotServed, Granted>(),
    row<Type::DeclineInviteRequest, NotServed, Granted>(),
    row<Type::CameraSnapshotBroadcast, Relayed<CameraSnapshotBroadcastHandler>,
        Decision<&request_decisions::cameraSnapshot>>(),
    // The withdrawal of the sender's remote-control grants for everyone; the announcement for the room's members.
    row<Type::NotifyScreenSharingFinishedCommand,
        Relayed<NotifyScreenSharingFinishedCommandHandler, ScreenSharingFinishedWithdrawal>,
        MembersOnly<&NotifyScreenSharingFinishedCommand::roomId>>(),
    row<Type::SvcVideoFrameEventConfirmationCommand, Relayed<SvcVideoFrameEventConfirmationCommandHandler>, Granted>(),
    row<Type::RemoteUserInputEvent, Relayed<RemoteUserInputEventHandler>,
        Decision<&request_decisions::remoteUserInput>>(),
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

// A request type has exactly one row and any other type at most one. A row served before login has a handler and
// no rule; any other has a rule, and a relay only for a type that is no request.
constexpr bool isRegisteredOnce(NetworkMessageType::Value type, std::string_view name)
{
    const int index = rowIndexOf(type);
    if (index == -2)
        return false;
    const bool isRequest = endsWith(name, "Request");
    if (index == -1)
        return !isRequest;
    const RequestRegistration &registration = Rows[index].registration;
    if (registration.login == RequestLogin::BeforeLogin)
        return isRequest && registration.createHandler != nullptr && registration.rule == nullptr;
    if (registration.whateverTheVerdict && !registration.relay)
        return false;
    if (registration.errorAnswer && !isRequest)
        return false;
    return registration.rule != nullptr && (registration.relay == nullptr || !isRequest);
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

QString listTooLongRefusal(qsizetype length)
{
    return QStringLiteral("%1 ids in one list; at most %2 are taken").arg(length).arg(MaxListLength);
}

Permission refuseUnexpectedMessage(const NetworkMessage &message)
{
    // Logged once, as the denial (RequestBookkeeping), through the requester's line limiter.
    return Permission::denied(QStringLiteral("PermissionManager: Unexpected NetworkMessage: ") + message.toString());
}

RequestHandler *createRowHandler(const RequestRegistration &registration, const Request &request, qint64 userId,
                                 const QByteArray &userSessionId, ZureduDovado *server, const QByteArray &connectionId)
{
    if (!registration.createHandler)
        return nullptr;
    RequestHandler *handler = registration.createHandler(request);
    handler->initialize(userId, server, connectionId, userSessionId);
    handler->setRequest(request);
    handler->setRule(&registration, request);
    return handler;
}

RequestHandler *createPreLoginRequestHandler(const Request &request, ZureduDovado *server,
                                             const QByteArray &connectionId)
{
    const RequestRegistration *registration = findRequestRegistration(request.type());
    if (!registration || registration->login != RequestLogin::BeforeLogin)
        return nullptr;
    return createRowHandler(*registration, request, -1, QByteArray(), server, connectionId);
}

RequestHandler *createRequestHandler(const Request &request, qint64 userId, const QByteArray &userSessionId,
                                     ZureduDovado *server, const QByteArray &connectionId)
{
    const RequestRegistration *registration = findRequestRegistration(request.type());
    if (!registration || registration->login != RequestLogin::AfterLogin)
        return nullptr;
    return createRowHandler(*registration, request, userId, userSessionId, server, connectionId);
}

} // namespace network_message_processor_impl
