/*
 * Turns an incoming user-related request into the handler object that will answer it. The message
 * type alone selects the handler class; the request is then passed on whole, and nothing here
 * reads its fields, checks permissions or starts the work. Sessions, accounts, pictures,
 * permissions, import, server settings and test messages share one switch, and a type outside it
 * yields a null pointer.
 */
#include "request_handler_groups.h"

#include "request_handler_factories.h"

#include "network_message_type.h"
#include "request.h"

#include "user/import_users_request_handler.h"
#include "user/mail_sending_handlers.h"
#include "user/permission_handlers.h"
#include "user/server_settings_handlers.h"
#include "user/user_account_handlers.h"
#include "user/user_picture_handlers.h"
#include "user/user_session_request_handlers.h"

using client_server_protocol::NetworkMessageType;

namespace network_message_processor_impl {

// The result is a raw pointer that the caller must test for null before use. A new message type
// needs its handler's header included above and a case below; without the case the code still
// compiles and the request ends in the default branch.
RequestHandler *createUserRequestHandler(const client_server_protocol::Request &request)
{
    // Every branch returns, so no case falls through and the order of the groups has no effect.
    // Label and template argument must name the same message: a UserPictureRequest goes to
    // UserPictureRequestHandler, whose RequestType is that very class.
    switch (request.type().value()) {
    case NetworkMessageType::UserSessionInfosRequest:
        return newRequestHandler<UserSessionInfosRequestHandler>(request);
    case NetworkMessageType::DeleteUserSessionRequest:
        return newRequestHandler<DeleteUserSessionRequestHandler>(request);

    // Name, password, profile fields, status and administrator role arrive under separate types,
    // so each change has a handler with its own checks.
    case NetworkMessageType::CreateUserRequest:
        return newRequestHandler<CreateUserRequestHandler>(request);
    case NetworkMessageType::SetUserNameRequest:
        return newRequestHandler<SetUserNameRequestHandler>(request);
    case NetworkMessageType::SetUserPasswordRequest:
        return newRequestHandler<SetUserPasswordRequestHandler>(request);
    case NetworkMessageType::ForceUserToChangeItsPasswordRequest:
        return newRequestHandler<ForceUserToChangeItsPasswordRequestHandler>(request);
    case NetworkMessageType::SetUserProfileFieldsRequest:
        return newRequestHandler<SetUserProfileFieldsRequestHandler>(request);
    case NetworkMessageType::SetUserStatusRequest:
        return newRequestHandler<SetUserStatusRequestHandler>(request);
    case NetworkMessageType::SetUserAdminRoleRequest:
        return newRequestHandler<SetUserAdminRoleRequestHandler>(request);
    case NetworkMessageType::SearchUserRequest:
        return newRequestHandler<SearchUserRequestHandler>(request);

    // Setting a picture and fetching thumbnails override startAndDeleteLater() and answer later,
    // after work on a thread pool. The other three picture handlers override handle() and return
    // their response directly.
    case NetworkMessageType::SetUserPictureRequest:
        // Removing a picture has no type of its own: it is this request with empty data, and it
        // waits in the same line as the pictures being checked.
        return newRequestHandler<SetUserPictureRequestHandler>(request);
    case NetworkMessageType::UserThumbnailsRequest:
        return newRequestHandler<UserThumbnailsRequestHandler>(request);
    // One type covers three outcomes: no picture (a stored time of -1), a picture whose time
    // differs from the client's, and an unchanged one. Only the second carries picture data.
    case NetworkMessageType::UserPictureRequest:
        return newRequestHandler<UserPictureRequestHandler>(request);
    case NetworkMessageType::UserPicturesChecksumRequest:
        return newRequestHandler<UserPicturesChecksumRequestHandler>(request);
    // Without the permission to see other users' personal details, the requester still gets its
    // own in full; those of the others are hidden.
    case NetworkMessageType::UsersByUserIdsRequest:
        return newRequestHandler<UsersByUserIdsRequestHandler>(request);

    // Reading and setting are separate types for the three basic permission sets. Personal global
    // permissions have only the setting type in this switch.
    case NetworkMessageType::BasicGlobalPermissionsRequest:
        return newRequestHandler<BasicGlobalPermissionsRequestHandler>(request);
    case NetworkMessageType::BasicPublicRoomPermissionsRequest:
        return newRequestHandler<BasicPublicRoomPermissionsRequestHandler>(request);
    case NetworkMessageType::BasicPrivateRoomPermissionsRequest:
        return newRequestHandler<BasicPrivateRoomPermissionsRequestHandler>(request);
    case NetworkMessageType::SetBasicGlobalPermissionsRequest:
        return newRequestHandler<SetBasicGlobalPermissionsRequestHandler>(request);
    case NetworkMessageType::SetBasicPublicRoomPermissionsRequest:
        return newRequestHandler<SetBasicPublicRoomPermissionsRequestHandler>(request);
    case NetworkMessageType::SetBasicPrivateRoomPermissionsRequest:
        return newRequestHandler<SetBasicPrivateRoomPermissionsRequestHandler>(request);
    case NetworkMessageType::SetPersonalGlobalPermissionsRequest:
        return newRequestHandler<SetPersonalGlobalPermissionsRequestHandler>(request);

    case NetworkMessageType::ImportUsersRequest:
        return newRequestHandler<ImportUsersRequestHandler>(request);

    // Five kinds of options follow, each as a pair of a reading type and a Set type. The names
    // differ only by that prefix, so a mix-up within a pair is easy to overlook.
    case NetworkMessageType::DirectoryServerOptionsRequest:
        return newRequestHandler<DirectoryServerOptionsRequestHandler>(request);
    case NetworkMessageType::SetDirectoryServerOptionsRequest:
        return newRequestHandler<SetDirectoryServerOptionsRequestHandler>(request);
    case NetworkMessageType::ServerPushNotificationOptionsRequest:
        return newRequestHandler<ServerPushNotificationOptionsRequestHandler>(request);
    case NetworkMessageType::SetServerPushNotificationOptionsRequest:
        return newRequestHandler<SetServerPushNotificationOptionsRequestHandler>(request);
    case NetworkMessageType::SmtpServerOptionsRequest:
        return newRequestHandler<SmtpServerOptionsRequestHandler>(request);
    case NetworkMessageType::SetSmtpServerOptionsRequest:
        return newRequestHandler<SetSmtpServerOptionsRequestHandler>(request);
    case NetworkMessageType::UserSelfRegistrationOptionsRequest:
        return newRequestHandler<UserSelfRegistrationOptionsRequestHandler>(request);
    case NetworkMessageType::SetUserSelfRegistrationOptionsRequest:
        return newRequestHandler<SetUserSelfRegistrationOptionsRequestHandler>(request);
    case NetworkMessageType::WebClientOptionsRequest:
        return newRequestHandler<WebClientOptionsRequestHandler>(request);
    case NetworkMessageType::SetWebClientOptionsRequest:
        return newRequestHandler<SetWebClientOptionsRequestHandler>(request);
    // These two belong to no pair: they ask for a test message and have no Set counterpart.
    case NetworkMessageType::TestPushNotificationRequest:
        return newRequestHandler<TestPushNotificationRequestHandler>(request);
    case NetworkMessageType::SendTestEmailRequest:
        return newRequestHandler<SendTestEmailRequestHandler>(request);
    // Null means only that this switch does not know the type, not that the request is malformed.
    // This branch also keeps compilers from warning about enumerators without a case, so a
    // forgotten one shows up only at run time.
    default:
        return nullptr;
    }
}

} // namespace network_message_processor_impl
