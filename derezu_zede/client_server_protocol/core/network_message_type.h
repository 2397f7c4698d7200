/*
 * Wraps one 16-bit number in a small value type whose possible names and numbers come from a
 * single X-macro list. The list is expanded once here, into the enumerators, and twice in the
 * implementation, into the name table and the full set, so one added line reaches all three.
 * Numbers read from a payload or another outside source enter through fromInt, which checks them;
 * code that names a constant goes through the implicit constructor, which does not. After that,
 * comparison, name and compressibility all work on the stored number alone. Objects share no
 * mutable state and can be copied freely.
 */
#pragma once

// The 16-bit message type of the client/server protocol and the registry of every type: numbers, names,
// which types may travel with compressed arguments, and the full list for the handshake.

#include "flat_set.h"

#include <QString>
#include <QtGlobal>

#include <compare>

// Every value of the registry as X(Name, number), ascending. Each name but Unknown and the compression mark is
// also the name of the message class of that type.
#define TESMAR_NETWORK_MESSAGE_TYPES(X) \
    X(Unknown, 0) \
    X(HandshakeRequest, 1) \
    X(HandshakeResponse, 2) \
    X(TcpPingRequest, 3) \
    X(TcpPingResponse, 4) \
    X(InitConnectionResponse, 6) \
    X(LoginRequest, 7) \
    X(LoginResponse, 8) \
    X(SetUserSessionDiagnosticSettingsRequest, 9) \
    X(SetUserSessionDiagnosticSettingsResponse, 10) \
    X(PresenceStatusesRequest, 14) \
    X(PresenceStatusesResponse, 15) \
    X(PresenceStatusChangedEvent, 16) \
    X(UserPicturesChecksumRequest, 17) \
    X(UserPicturesChecksumResponse, 18) \
    X(UserPictureRequest, 19) \
    X(UserPictureResponse, 20) \
    X(TextMessageDeletedEvent, 29) \
    X(AttachmentDeletedEvent, 36) \
    X(AppendAttachmentChunkRequest, 39) \
    X(AppendAttachmentChunkResponse, 40) \
    X(AttachmentUploadProgressEvent, 41) \
    X(AttachmentChunkRequest, 42) \
    X(AttachmentChunkResponse, 43) \
    X(AttachmentChecksumCalculationProgressBroadcast, 46) \
    X(CameraSnapshotBroadcast, 51) \
    X(TypingStateBroadcast, 52) \
    X(TextMessageSummaryChecksumsRequest, 55) \
    X(TextMessageSummaryChecksumsResponse, 56) \
    X(TextMessagePagesRequest, 57) \
    X(TextMessagePagesResponse, 58) \
    X(TextMessageIdToLastModifiedRequest, 59) \
    X(TextMessageIdToLastModifiedResponse, 60) \
    X(AttachmentSummaryChecksumsRequest, 61) \
    X(AttachmentSummaryChecksumsResponse, 62) \
    X(AttachmentPagesRequest, 63) \
    X(AttachmentPagesResponse, 64) \
    X(AttachmentIdToLastModifiedRequest, 65) \
    X(AttachmentIdToLastModifiedResponse, 66) \
    X(DataSyncRequiredEvent, 69) \
    X(ServerErrorEvent, 70) \
    X(UpdateAttachmentStateRequest, 74) \
    X(UpdateAttachmentStateResponse, 75) \
    X(AttachmentFileInfoRequest, 76) \
    X(AttachmentFileInfoResponse, 77) \
    X(InitConnectionRequest, 78) \
    X(CreateUserRequest, 90) \
    X(CreateUserResponse, 91) \
    X(UsersToRoomsChartRequest, 92) \
    X(UsersToRoomsChartResponse, 93) \
    X(RoomsByRoomIdsRequest, 96) \
    X(RoomsByRoomIdsResponse, 97) \
    X(UsersByUserIdsRequest, 99) \
    X(UsersByUserIdsResponse, 100) \
    X(SetUserNameRequest, 105) \
    X(SetUserNameResponse, 106) \
    X(SetUserPasswordRequest, 107) \
    X(SetUserPasswordResponse, 108) \
    X(AttachmentThumbnailRequest, 110) \
    X(AttachmentThumbnailResponse, 111) \
    X(CreateAttachmentRequest, 112) \
    X(CreateAttachmentResponse, 113) \
    X(AttachmentsRequest, 114) \
    X(AttachmentsResponse, 115) \
    X(AttachmentCreatedEvent, 116) \
    X(AttachmentChangedEvent, 117) \
    X(TextMessageCreatedEvent, 119) \
    X(TextMessagesRequest, 120) \
    X(TextMessagesResponse, 121) \
    X(TextMessageChangedEvent, 122) \
    X(UserPictureChangedEvent, 132) \
    X(NotifyScreenSharingFinishedCommand, 135) \
    X(ScreenSharingFinishedEvent, 136) \
    X(SetAttachmentThumbnailRequest, 137) \
    X(SetAttachmentThumbnailResponse, 138) \
    X(ServerHealthRequest, 143) \
    X(ServerHealthResponse, 144) \
    X(UserIntercomSummaryChangedEvent, 146) \
    X(UserIntercomSummariesRequest, 147) \
    X(UserIntercomSummariesResponse, 148) \
    X(PingScoresRequest, 149) \
    X(PingScoresResponse, 150) \
    X(PingTimesRequest, 151) \
    X(PingTimesResponse, 152) \
    X(UdpCryptKeyChangedEvent, 153) \
    X(SimulateServerCrashRequest, 157) \
    X(SimulateServerCrashResponse, 158) \
    X(LogoutRequest, 159) \
    X(LogoutResponse, 160) \
    X(TransmitAudioFrameCommand, 161) \
    X(AudioFrameEvent, 162) \
    X(TransmitSvcVideoFrameRequest, 163) \
    X(TransmitSvcVideoFrameResponse, 164) \
    X(SvcVideoFrameEvent, 165) \
    X(SvcVideoFrameEventConfirmationCommand, 166) \
    X(LatestTextMessagesInRoomRequest, 167) \
    X(LatestTextMessagesInRoomResponse, 168) \
    X(RemoteUserInputEvent, 171) \
    X(SetUserProfileFieldsRequest, 172) \
    X(SetUserProfileFieldsResponse, 173) \
    X(SetUserAdminRoleRequest, 174) \
    X(SetUserAdminRoleResponse, 175) \
    X(SetUserPictureRequest, 176) \
    X(SetUserPictureResponse, 177) \
    X(SetUserStatusRequest, 178) \
    X(SetUserStatusResponse, 179) \
    X(CreatePublicRoomRequest, 180) \
    X(CreatePublicRoomResponse, 181) \
    X(DeleteRoomRequest, 182) \
    X(DeleteRoomResponse, 183) \
    X(RenamePublicRoomRequest, 184) \
    X(RenamePublicRoomResponse, 185) \
    X(CreatePrivateRoomRequest, 186) \
    X(CreatePrivateRoomResponse, 187) \
    X(SetRoomArchivedRequest, 188) \
    X(SetRoomArchivedResponse, 189) \
    X(RenameAttachmentRequest, 190) \
    X(RenameAttachmentResponse, 191) \
    X(DeleteAttachmentRequest, 192) \
    X(DeleteAttachmentResponse, 193) \
    X(SetPublicRoomModeratorRequest, 194) \
    X(SetPublicRoomModeratorResponse, 195) \
    X(CreateTextMessageRequest, 198) \
    X(CreateTextMessageResponse, 199) \
    X(UpdateTextMessageRequest, 200) \
    X(UpdateTextMessageResponse, 201) \
    X(DeleteTextMessageRequest, 202) \
    X(DeleteTextMessageResponse, 203) \
    X(SearchUserRequest, 206) \
    X(SearchUserResponse, 207) \
    X(UserThumbnailsRequest, 208) \
    X(UserThumbnailsResponse, 209) \
    X(SetRoomPinnedRequest, 210) \
    X(SetRoomPinnedResponse, 211) \
    X(IsUserNameAvailableRequest, 212) \
    X(IsUserNameAvailableResponse, 213) \
    X(SetVoIPDeviceTokenRequest, 223) \
    X(SetVoIPDeviceTokenResponse, 224) \
    X(AddUserToPublicRoomRequest, 225) \
    X(AddUserToPublicRoomResponse, 226) \
    X(RemoveUserFromPublicRoomRequest, 227) \
    X(RemoveUserFromPublicRoomResponse, 228) \
    X(SendNudgeRequest, 229) \
    X(SendNudgeResponse, 230) \
    X(NudgeEvent, 231) \
    X(SetTextMessagesReadTimestampsRequest, 232) \
    X(SetTextMessagesReadTimestampsResponse, 233) \
    X(SetPushNotificationEncryptionKeyRequest, 234) \
    X(SetPushNotificationEncryptionKeyResponse, 235) \
    X(BasicGlobalPermissionsRequest, 236) \
    X(BasicGlobalPermissionsResponse, 237) \
    X(SetBasicGlobalPermissionsRequest, 238) \
    X(SetBasicGlobalPermissionsResponse, 239) \
    X(BasicGlobalPermissionsChangedEvent, 240) \
    X(SetRoomNotificationsMutedRequest, 241) \
    X(SetRoomNotificationsMutedResponse, 242) \
    X(RenewWebApiAccessTokenRequest, 243) \
    X(RenewWebApiAccessTokenResponse, 244) \
    X(SendScreenVideoFrameRequest, 245) \
    X(SendScreenVideoFrameResponse, 246) \
    X(ScreenVideoFrameEvent, 247) \
    X(SendInviteRequest, 248) \
    X(SendInviteResponse, 249) \
    X(InviteReceivedEvent, 250) \
    X(AcceptInviteRequest, 251) \
    X(AcceptInviteResponse, 252) \
    X(InviteAcceptedEvent, 253) \
    X(DeclineInviteRequest, 254) \
    X(DeclineInviteResponse, 255) \
    X(InviteDeclinedEvent, 256) \
    X(ServerCrashReportsRequest, 257) \
    X(ServerCrashReportsResponse, 258) \
    X(DeleteServerCrashReportsRequest, 259) \
    X(DeleteServerCrashReportsResponse, 260) \
    X(SetRemoteControlEnabledRequest, 261) \
    X(SetRemoteControlEnabledResponse, 262) \
    X(RemoteControlEnabledEvent, 263) \
    X(SetIssueAssigneesRequest, 264) \
    X(SetIssueAssigneesResponse, 265) \
    X(SetAttachmentFileChecksumRequest, 266) \
    X(SetAttachmentFileChecksumResponse, 267) \
    X(SetIdleStateRequest, 268) \
    X(SetIdleStateResponse, 269) \
    X(SetPresenceStatusRequest, 270) \
    X(SetPresenceStatusResponse, 271) \
    X(SetUserIntercomSummaryRequest, 272) \
    X(SetUserIntercomSummaryResponse, 273) \
    X(SetTextMessageUserReactionRequest, 274) \
    X(SetTextMessageUserReactionResponse, 275) \
    X(SetTextMessageTypeRequest, 276) \
    X(SetTextMessageTypeResponse, 277) \
    X(SetTextMessagePriorityRequest, 278) \
    X(SetTextMessagePriorityResponse, 279) \
    X(SetIssueTypeRequest, 280) \
    X(SetIssueTypeResponse, 281) \
    X(SetIssueStatusRequest, 282) \
    X(SetIssueStatusResponse, 283) \
    X(SetMeetingDateTimeDurationRequest, 284) \
    X(SetMeetingDateTimeDurationResponse, 285) \
    X(UserSessionInfosRequest, 286) \
    X(UserSessionInfosResponse, 287) \
    X(DeleteUserSessionRequest, 288) \
    X(DeleteUserSessionResponse, 289) \
    X(UserSessionCreatedEvent, 290) \
    X(UserSessionDeletedEvent, 291) \
    X(UserSessionInfoChangedEvent, 292) \
    X(BasicPublicRoomPermissionsRequest, 293) \
    X(BasicPublicRoomPermissionsResponse, 294) \
    X(SetBasicPublicRoomPermissionsRequest, 295) \
    X(SetBasicPublicRoomPermissionsResponse, 296) \
    X(BasicPublicRoomPermissionsChangedEvent, 297) \
    X(SetSpecificRoomPermissionsRequest, 298) \
    X(SetSpecificRoomPermissionsResponse, 299) \
    X(SetPersonalGlobalPermissionsRequest, 300) \
    X(SetPersonalGlobalPermissionsResponse, 301) \
    X(SetPersonalRoomPermissionsRequest, 302) \
    X(SetPersonalRoomPermissionsResponse, 303) \
    X(ForceUserToChangeItsPasswordRequest, 304) \
    X(ForceUserToChangeItsPasswordResponse, 305) \
    X(BasicPrivateRoomPermissionsRequest, 306) \
    X(BasicPrivateRoomPermissionsResponse, 307) \
    X(SetBasicPrivateRoomPermissionsRequest, 308) \
    X(SetBasicPrivateRoomPermissionsResponse, 309) \
    X(BasicPrivateRoomPermissionsChangedEvent, 310) \
    X(KeyFrameForScreenSharingRequiredRequest, 311) \
    X(KeyFrameForScreenSharingRequiredResponse, 312) \
    X(KeyFrameForScreenSharingRequiredEvent, 313) \
    X(DirectoryServerOptionsRequest, 319) \
    X(DirectoryServerOptionsResponse, 320) \
    X(SetDirectoryServerOptionsRequest, 321) \
    X(SetDirectoryServerOptionsResponse, 322) \
    X(DirectoryServerOptionsChangedEvent, 323) \
    X(ServerPushNotificationOptionsRequest, 329) \
    X(ServerPushNotificationOptionsResponse, 330) \
    X(SetServerPushNotificationOptionsRequest, 331) \
    X(SetServerPushNotificationOptionsResponse, 332) \
    X(ServerPushNotificationOptionsChangedEvent, 333) \
    X(TestPushNotificationRequest, 334) \
    X(TestPushNotificationResponse, 335) \
    X(SmtpServerOptionsRequest, 336) \
    X(SmtpServerOptionsResponse, 337) \
    X(SetSmtpServerOptionsRequest, 338) \
    X(SetSmtpServerOptionsResponse, 339) \
    X(SmtpServerOptionsChangedEvent, 340) \
    X(SendTestEmailRequest, 341) \
    X(SendTestEmailResponse, 342) \
    X(UserSelfRegistrationOptionsRequest, 343) \
    X(UserSelfRegistrationOptionsResponse, 344) \
    X(SetUserSelfRegistrationOptionsRequest, 345) \
    X(SetUserSelfRegistrationOptionsResponse, 346) \
    X(UserSelfRegistrationOptionsChangedEvent, 347) \
    X(UserSelfRegistrationRequirementsRequest, 348) \
    X(UserSelfRegistrationRequirementsResponse, 349) \
    X(UserSelfRegistrationRequest, 350) \
    X(UserSelfRegistrationResponse, 351) \
    X(SendEmailAddressVerificationCodeRequest, 352) \
    X(SendEmailAddressVerificationCodeResponse, 353) \
    X(CheckEmailAddressVerificationCodeRequest, 354) \
    X(CheckEmailAddressVerificationCodeResponse, 355) \
    X(ClearChatHistoryRequest, 360) \
    X(ClearChatHistoryResponse, 361) \
    X(ImportUsersRequest, 362) \
    X(ImportUsersResponse, 363) \
    X(SetAutoAddNewUsersToRoomRequest, 364) \
    X(SetAutoAddNewUsersToRoomResponse, 365) \
    X(SetCanUsersSelfAddToRoomRequest, 366) \
    X(SetCanUsersSelfAddToRoomResponse, 367) \
    X(SetCanUsersSelfRemoveFromRoomRequest, 368) \
    X(SetCanUsersSelfRemoveFromRoomResponse, 369) \
    X(ClonePublicRoomRequest, 370) \
    X(ClonePublicRoomResponse, 371) \
    X(AddUserToPublicRoomsRequest, 372) \
    X(AddUserToPublicRoomsResponse, 373) \
    X(MoveAttachmentToAnotherTextMessageRequest, 374) \
    X(MoveAttachmentToAnotherTextMessageResponse, 375) \
    X(TextMessagesInRoomRequest, 376) \
    X(TextMessagesInRoomResponse, 377) \
    X(TransmitVideoFrameRequest, 378) \
    X(TransmitVideoFrameResponse, 379) \
    X(VideoFrameEvent, 380) \
    X(UdpPingRequest, 381) \
    X(UdpPingResponse, 382) \
    X(ClearStorageCacheRequest, 383) \
    X(ClearStorageCacheResponse, 384) \
    X(TextMessageBundleRequest, 385) \
    X(TextMessageBundleResponse, 386) \
    X(SetUserPushNotificationOptionsRequest, 387) \
    X(SetUserPushNotificationOptionsResponse, 388) \
    X(TelemetrySnapshotsRequest, 389) \
    X(TelemetrySnapshotsResponse, 390) \
    X(TelemetrySnapshotEvent, 391) \
    X(SetTelemetryEventsEnabledRequest, 392) \
    X(SetTelemetryEventsEnabledResponse, 393) \
    X(TransmitOpusFrameCommand, 394) \
    X(OpusFrameEvent, 395) \
    X(SetClientDeviceTokenRequest, 396) \
    X(SetClientDeviceTokenResponse, 397) \
    X(FirebaseOptionsRequest, 398) \
    X(FirebaseOptionsResponse, 399) \
    X(FirebaseOptionsChangedEvent, 400) \
    X(RoomPicturesChecksumRequest, 405) \
    X(RoomPicturesChecksumResponse, 406) \
    X(RoomPictureRequest, 407) \
    X(RoomPictureResponse, 408) \
    X(RoomPictureChangedEvent, 409) \
    X(SetRoomPictureRequest, 410) \
    X(SetRoomPictureResponse, 411) \
    X(WebClientOptionsRequest, 412) \
    X(WebClientOptionsResponse, 413) \
    X(SetWebClientOptionsRequest, 414) \
    X(SetWebClientOptionsResponse, 415) \
    X(WebClientOptionsChangedEvent, 416) \
    X(StartCallRequest, 417) \
    X(StartCallResponse, 418) \
    X(EndCallRequest, 419) \
    X(EndCallResponse, 420) \
    X(AcceptCallRequest, 421) \
    X(AcceptCallResponse, 422) \
    X(IncomingCallEvent, 423) \
    X(CallAcceptedEvent, 424) \
    X(CallEndedEvent, 425) \
    X(NetworkMessageWithCompressedArgsDataMark, 0x7F00)

namespace client_server_protocol {

// A copyable value with no way to change its number except assignment. An enumerator converts to
// it implicitly, which the message class macros rely on when they pass NetworkMessageType::Class
// to a base constructor that takes a NetworkMessageType. A plain int does not convert, since C++
// has no implicit step from int to Value, so a raw number has to go through fromInt or an explicit
// cast to Value. There is no conversion back to a number or to Value either: callers ask for
// toInt() or value() by name.
class NetworkMessageType
{
public:
    // The fixed underlying type makes every 16-bit number a valid Value, so casting an
    // unregistered number is well defined and simply gives a value without an enumerator. It also
    // sets the limit for registry numbers: 32767 is the largest that fits, and the compression
    // mark, 32512, stays below it. The enumeration is unscoped, so enumerators are written
    // NetworkMessageType::LoginRequest and convert to int without a cast. Because they live inside
    // this class, they do not collide with the message classes of the same names in the namespace.
    enum Value : qint16 {
// Each entry becomes one enumerator, for example X(LoginRequest, 7) becomes LoginRequest = 7, and
// the comma after the last one is legal. A name used twice fails to compile, but a number used
// twice does not: C++ lets two enumerators share a value. The two types would then compare equal,
// and the name table would keep only the later name, so the uniqueness of numbers has to be kept
// by hand in the list.
#define TESMAR_NETWORK_MESSAGE_TYPE_ENUMERATOR(name, number) name = number,
        // Gaps in the numbering, such as 5 and 11 to 13, get no enumerator, and fromInt answers
        // them with Unknown. A type numbered above MaxMessageTypeValue needs that constant raised
        // as well. If 426 were added while the constant stayed at 425, the enumerator would exist
        // and allTypes() would contain it, but the name table would skip it: fromInt(426) would
        // give Unknown, and name() would log a line and return "426".
        TESMAR_NETWORK_MESSAGE_TYPES(TESMAR_NETWORK_MESSAGE_TYPE_ENUMERATOR)
#undef TESMAR_NETWORK_MESSAGE_TYPE_ENUMERATOR
    };

    // The highest number of a real message type; the compression mark lies above it.
    static constexpr int MaxMessageTypeValue = 425;

    // Takes its number from the member initializer, so a default-constructed type is Unknown and
    // never indeterminate. Being constexpr, it can also be used in constant expressions.
    constexpr NetworkMessageType() = default;
    // Any value, checked or not: a type made this way from a cast number may lie outside the registry.
    constexpr NetworkMessageType(Value value) : m_value(value) {}

    // The type of a registry number; 0 gives Unknown silently, any other number outside the registry logs one
    // critical line and gives Unknown.
    static NetworkMessageType fromInt(int value);

    // The name of the registry; a value outside it logs one critical line and gives the number as text.
    QString name() const;

    // Whether messages of this type may carry compressed arguments; false only for the picture and media
    // frame types, whose data is already compressed.
    bool isCompressible() const;

    // Every value of the registry, Unknown and the compression mark included, ascending; built once.
    static const FlatSet<NetworkMessageType> &allTypes();

    // The form to use in a switch or, for a constant type, as a template argument:
    // NetworkMessageClass and ErrorResponseClass are keyed by Value, and this class cannot take
    // that place because its member is private. The result need not be one of the enumerators,
    // since the constructor accepts a cast number, so a switch over it needs a path for values
    // that match no case.
    constexpr Value value() const { return static_cast<Value>(m_value); }
    // Widens the number and keeps its sign, so a type made from a negative cast value gives a
    // negative int. For every registry value, fromInt(type.toInt()) gives the same type back, the
    // compression mark included. For a value outside the registry the round trip does not hold: it
    // ends in Unknown.
    constexpr int toInt() const { return m_value; }

    // As a friend taking both sides by value, it lets either operand be an enumerator that
    // converts implicitly, so type == NetworkMessageType::LoginRequest and the reverse both work.
    // It has to be written out beside the ordering below, because C++ supplies == automatically
    // only for a defaulted <=>, not for one with its own body. The compiler derives != from it.
    friend constexpr bool operator==(NetworkMessageType a, NetworkMessageType b) { return a.m_value == b.m_value; }
    // Orders types by number alone and gives <, <=, > and >= through the compiler's rewriting.
    // HandshakeRequest (1) comes before LoginRequest (7), and the compression mark (32512) comes
    // after every message type. The order is strong and agrees with ==: two types are equivalent
    // here exactly when their numbers are equal. Renumbering a registry entry therefore also
    // changes its place in any sorted sequence of types.
    friend constexpr std::strong_ordering operator<=>(NetworkMessageType a, NetworkMessageType b)
    {
        return a.m_value <=> b.m_value;
    }

private:
    // Kept as the plain number, not as a Value, which is why value() casts on the way out while
    // toInt() only widens. It may hold a number outside the registry when the object was built
    // from a cast; name() handles that case, and isCompressible() answers true for it through its
    // default branch. Starting at Unknown, which is 0, gives the default constructor its result.
    qint16 m_value = Unknown;
};

} // namespace client_server_protocol
