#pragma once

// Rooms themselves: creating public and private rooms, cloning, renaming and deleting them, clearing their
// history, their self-service flags and specific permissions, and reading rooms by id. The permission check has
// admitted each request before its handler runs; the engine announces every change, so no handler sends events.

#include "room/room_request_handler_base.h"

#include "clear_chat_history_request.h"
#include "clone_public_room_request.h"
#include "clone_public_room_response.h"
#include "create_private_room_request.h"
#include "create_private_room_response.h"
#include "create_public_room_request.h"
#include "create_public_room_response.h"
#include "delete_room_request.h"
#include "rename_public_room_request.h"
#include "rooms_by_room_ids_request.h"
#include "rooms_by_room_ids_response.h"
#include "set_auto_add_new_users_to_room_request.h"
#include "set_can_users_self_add_to_room_request.h"
#include "set_can_users_self_remove_from_room_request.h"
#include "set_specific_room_permissions_request.h"

namespace network_message_processor_impl {

// The requester becomes the one member and moderator; the name is trimmed and must not be empty.
TESMAR_ROOM_GROUP_HANDLER(CreatePublicRoomRequest)
// The private chat with another user; a chat the requester archived is reopened for the requester.
TESMAR_ROOM_GROUP_HANDLER(CreatePrivateRoomRequest)
// A new public room with the source's members and their flags; the requester becomes a moderator.
TESMAR_ROOM_GROUP_HANDLER(ClonePublicRoomRequest)
TESMAR_ROOM_GROUP_HANDLER(RenamePublicRoomRequest)
TESMAR_ROOM_GROUP_HANDLER(DeleteRoomRequest)
// Answers at once; the messages go 100 ms later.
TESMAR_ROOM_GROUP_HANDLER(ClearChatHistoryRequest)
TESMAR_ROOM_GROUP_HANDLER(SetAutoAddNewUsersToRoomRequest)
TESMAR_ROOM_GROUP_HANDLER(SetCanUsersSelfAddToRoomRequest)
TESMAR_ROOM_GROUP_HANDLER(SetCanUsersSelfRemoveFromRoomRequest)
TESMAR_ROOM_GROUP_HANDLER(SetSpecificRoomPermissionsRequest)
// Only rooms the requester is a member of, with all their memberships; other ids are left out silently.
TESMAR_ROOM_GROUP_HANDLER(RoomsByRoomIdsRequest)

} // namespace network_message_processor_impl
