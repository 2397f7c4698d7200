#include "basic_private_room_permissions_response.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

BasicPrivateRoomPermissionsResponse::BasicPrivateRoomPermissionsResponse()
    : Response(NetworkMessageType::BasicPrivateRoomPermissionsResponse)
{
}

BasicPrivateRoomPermissionsResponse::BasicPrivateRoomPermissionsResponse(
    quint32 requestId, const RoomPermissions &basicPrivateRoomPermissions)
    : Response(NetworkMessageType::BasicPrivateRoomPermissionsResponse, requestId, ResponseError())
    , m_basicPrivateRoomPermissions(basicPrivateRoomPermissions)
{
}

auto BasicPrivateRoomPermissionsResponse::wireFields()
{
    return messageFields(WithoutErrorSlot(),
                         field<"m_basicPrivateRoomPermissions.toString()", PermissionSetWire<RoomPermissions>>(
                             &BasicPrivateRoomPermissionsResponse::m_basicPrivateRoomPermissions));
}

TESMAR_MESSAGE_CODEC(BasicPrivateRoomPermissionsResponse)

} // namespace client_server_protocol
