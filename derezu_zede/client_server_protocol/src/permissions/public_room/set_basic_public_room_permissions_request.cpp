#include "set_basic_public_room_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

SetBasicPublicRoomPermissionsRequest::SetBasicPublicRoomPermissionsRequest()
    : Request(NetworkMessageType::SetBasicPublicRoomPermissionsRequest)
{
}

SetBasicPublicRoomPermissionsRequest::SetBasicPublicRoomPermissionsRequest(
    quint32 requestId, const RoomPermissions &basicPublicRoomPermissions)
    : Request(NetworkMessageType::SetBasicPublicRoomPermissionsRequest, requestId)
    , m_basicPublicRoomPermissions(basicPublicRoomPermissions)
{
}

auto SetBasicPublicRoomPermissionsRequest::wireFields()
{
    // The text names the set, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_basicPublicRoomPermissions.toString()", PermissionSetWire<RoomPermissions>>(
                             &SetBasicPublicRoomPermissionsRequest::m_basicPublicRoomPermissions));
}

TESMAR_MESSAGE_CODEC(SetBasicPublicRoomPermissionsRequest)

SetBasicPublicRoomPermissionsResponse::SetBasicPublicRoomPermissionsResponse()
    : Response(NetworkMessageType::SetBasicPublicRoomPermissionsResponse)
{
}

SetBasicPublicRoomPermissionsResponse::SetBasicPublicRoomPermissionsResponse(quint32 requestId,
                                                                             const ResponseError &error)
    : Response(NetworkMessageType::SetBasicPublicRoomPermissionsResponse, requestId, error)
{
}

auto SetBasicPublicRoomPermissionsResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetBasicPublicRoomPermissionsResponse)

} // namespace client_server_protocol
