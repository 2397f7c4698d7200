/*
 * Picks the handler for a request of the room group by the request's type value and returns it
 * through the common RequestHandler base. Nothing is answered here: the work starts when the
 * handler runs, either in its handle() or, for the users-to-rooms chart, in its own
 * startAndDeleteLater(). A type outside the group gives nullptr.
 */
#include "request_handler_groups.h"

#include "request_handler_factories.h"

#include "room/membership_handlers.h"
#include "room/room_handlers.h"
#include "room/room_picture_handlers.h"
#include "room/users_to_rooms_chart_handler.h"

#include "network_message_type.h"
#include "request.h"

namespace network_message_processor_impl {

// The request arrives as the base type, while each handler is tied to one concrete request type.
// The compiler does not check a case label against the handler named under it, so the two must be
// kept matching by hand when a case is added or copied.
RequestHandler *createRoomRequestHandler(const client_server_protocol::Request &request)
{
    using client_server_protocol::NetworkMessageType;
    switch (request.type().value()) {
    case NetworkMessageType::RoomsByRoomIdsRequest:
        return newRequestHandler<RoomsByRoomIdsRequestHandler>(request);
    case NetworkMessageType::CreatePublicRoomRequest:
        return newRequestHandler<CreatePublicRoomRequestHandler>(request);
    case NetworkMessageType::DeleteRoomRequest:
        return newRequestHandler<DeleteRoomRequestHandler>(request);
    case NetworkMessageType::RenamePublicRoomRequest:
        return newRequestHandler<RenamePublicRoomRequestHandler>(request);
    case NetworkMessageType::CreatePrivateRoomRequest:
        return newRequestHandler<CreatePrivateRoomRequestHandler>(request);
    case NetworkMessageType::SetSpecificRoomPermissionsRequest:
        return newRequestHandler<SetSpecificRoomPermissionsRequestHandler>(request);
    case NetworkMessageType::ClearChatHistoryRequest:
        return newRequestHandler<ClearChatHistoryRequestHandler>(request);
    case NetworkMessageType::SetAutoAddNewUsersToRoomRequest:
        return newRequestHandler<SetAutoAddNewUsersToRoomRequestHandler>(request);
    case NetworkMessageType::SetCanUsersSelfAddToRoomRequest:
        return newRequestHandler<SetCanUsersSelfAddToRoomRequestHandler>(request);
    case NetworkMessageType::SetCanUsersSelfRemoveFromRoomRequest:
        return newRequestHandler<SetCanUsersSelfRemoveFromRoomRequestHandler>(request);
    case NetworkMessageType::ClonePublicRoomRequest:
        return newRequestHandler<ClonePublicRoomRequestHandler>(request);
    // Covers removal too: a request with empty picture bytes takes this same case, and the handler
    // tells the two apart.
    case NetworkMessageType::SetRoomPictureRequest:
        return newRequestHandler<SetRoomPictureRequestHandler>(request);

    case NetworkMessageType::AddUserToPublicRoomRequest:
        return newRequestHandler<AddUserToPublicRoomRequestHandler>(request);
    case NetworkMessageType::AddUserToPublicRoomsRequest:
        return newRequestHandler<AddUserToPublicRoomsRequestHandler>(request);
    case NetworkMessageType::RemoveUserFromPublicRoomRequest:
        return newRequestHandler<RemoveUserFromPublicRoomRequestHandler>(request);
    case NetworkMessageType::SetPersonalRoomPermissionsRequest:
        return newRequestHandler<SetPersonalRoomPermissionsRequestHandler>(request);
    case NetworkMessageType::SetPublicRoomModeratorRequest:
        return newRequestHandler<SetPublicRoomModeratorRequestHandler>(request);
    case NetworkMessageType::SetRoomArchivedRequest:
        return newRequestHandler<SetRoomArchivedRequestHandler>(request);
    case NetworkMessageType::SetRoomPinnedRequest:
        return newRequestHandler<SetRoomPinnedRequestHandler>(request);
    case NetworkMessageType::SetRoomNotificationsMutedRequest:
        return newRequestHandler<SetRoomNotificationsMutedRequestHandler>(request);

    // This handler answers later, from a pool task, so it has to stay alive after its start call
    // returns.
    case NetworkMessageType::UsersToRoomsChartRequest:
        return newRequestHandler<UsersToRoomsChartRequestHandler>(request);

    case NetworkMessageType::RoomPicturesChecksumRequest:
        return newRequestHandler<RoomPicturesChecksumRequestHandler>(request);
    case NetworkMessageType::RoomPictureRequest:
        return newRequestHandler<RoomPictureRequestHandler>(request);

    // A caller must test for nullptr before it uses the result. Because of this default, a newly
    // added message type that lacks a case compiles without a missing-case warning and ends up
    // here.
    default:
        return nullptr;
    }
}

} // namespace network_message_processor_impl
