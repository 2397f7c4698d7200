#pragma once

// The server's three basic permission sets, read by everyone and replaced whole by administrators, and a user's
// personal global permissions. A changed basic set is announced to every session by the server core; a changed
// user by the data-sync request of its account.

#include "synchronous_request_handler.h"

#include "basic_global_permissions_request.h"
#include "basic_private_room_permissions_request.h"
#include "basic_public_room_permissions_request.h"
#include "set_basic_global_permissions_request.h"
#include "set_basic_private_room_permissions_request.h"
#include "set_basic_public_room_permissions_request.h"
#include "set_personal_global_permissions_request.h"

namespace network_message_processor_impl {

TESMAR_SYNCHRONOUS_REQUEST_HANDLER(BasicGlobalPermissionsRequest)
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(BasicPublicRoomPermissionsRequest)
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(BasicPrivateRoomPermissionsRequest)
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(SetBasicGlobalPermissionsRequest)
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(SetBasicPublicRoomPermissionsRequest)
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(SetBasicPrivateRoomPermissionsRequest)
// All seven values are replaced; the rest of the account stays.
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(SetPersonalGlobalPermissionsRequest)

} // namespace network_message_processor_impl
