/*
 * Writes out the constructors and the field list of the public room response by hand, then has the
 * codec generated.
 */
#include "basic_public_room_permissions_response.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

BasicPublicRoomPermissionsResponse::BasicPublicRoomPermissionsResponse()
    : Response(NetworkMessageType::BasicPublicRoomPermissionsResponse)
{
}

// Takes no error from the caller and hands the base a default one, because the message has no slot
// to carry it.
BasicPublicRoomPermissionsResponse::BasicPublicRoomPermissionsResponse(
    quint32 requestId, const RoomPermissions &basicPublicRoomPermissions)
    : Response(NetworkMessageType::BasicPublicRoomPermissionsResponse, requestId, ResponseError())
    , m_basicPublicRoomPermissions(basicPublicRoomPermissions)
{
}

// The return type is deduced, so this definition must precede its callers.
auto BasicPublicRoomPermissionsResponse::wireFields()
{
    return messageFields(WithoutErrorSlot(),
                         field<"m_basicPublicRoomPermissions.toString()", PermissionSetWire<RoomPermissions>>(
                             &BasicPublicRoomPermissionsResponse::m_basicPublicRoomPermissions));
}

TESMAR_MESSAGE_CODEC(BasicPublicRoomPermissionsResponse)

} // namespace client_server_protocol
