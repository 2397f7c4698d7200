#pragma once

// Memberships: adding users to public rooms, removing them, the moderator role, a member's personal permissions,
// and the requester's own archived, pinned and muted flags. The permission check has admitted each request; the
// handlers look up the membership they change once more and leave the announcements to the engine.

#include "room/room_request_handler_base.h"

#include "add_user_to_public_room_request.h"
#include "add_user_to_public_rooms_request.h"
#include "add_user_to_public_rooms_response.h"
#include "remove_user_from_public_room_request.h"
#include "set_personal_room_permissions_request.h"
#include "set_public_room_moderator_request.h"
#include "set_room_archived_request.h"
#include "set_room_notifications_muted_request.h"
#include "set_room_pinned_request.h"

namespace network_message_processor_impl {

// A room that lets users join by themselves lets them add only themselves; adding others takes the room's
// moderator or an active administrator (the rows' rules decide both).
TESMAR_ROOM_GROUP_HANDLER(AddUserToPublicRoomRequest)
TESMAR_ROOM_GROUP_HANDLER(AddUserToPublicRoomsRequest)
TESMAR_ROOM_GROUP_HANDLER(RemoveUserFromPublicRoomRequest)
TESMAR_ROOM_GROUP_HANDLER(SetPersonalRoomPermissionsRequest)
TESMAR_ROOM_GROUP_HANDLER(SetPublicRoomModeratorRequest)
// Archiving either way unpins; pinning either way un-archives: a room is never archived and pinned at once.
TESMAR_ROOM_GROUP_HANDLER(SetRoomArchivedRequest)
TESMAR_ROOM_GROUP_HANDLER(SetRoomPinnedRequest)
TESMAR_ROOM_GROUP_HANDLER(SetRoomNotificationsMutedRequest)

} // namespace network_message_processor_impl
