#include "set_basic_private_room_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

SetBasicPrivateRoomPermissionsRequest::SetBasicPrivateRoomPermissionsRequest()
    : Request(NetworkMessageType::SetBasicPrivateRoomPermissionsRequest)
{
}

SetBasicPrivateRoomPermissionsRequest::SetBasicPrivateRoomPermissionsRequest(
    quint32 requestId, const RoomPermissions &basicPrivateRoomPermissions)
    : Request(NetworkMessageType::SetBasicPrivateRoomPermissionsRequest, requestId)
    , m_basicPrivateRoomPermissions(basicPrivateRoomPermissions)
{
}

auto SetBasicPrivateRoomPermissionsRequest::wireFields()
{
    // The text names the set, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_basicPrivateRoomPermissions.toString()", PermissionSetWire<RoomPermissions>>(
                             &SetBasicPrivateRoomPermissionsRequest::m_basicPrivateRoomPermissions));
}

TESMAR_MESSAGE_CODEC(SetBasicPrivateRoomPermissionsRequest)

SetBasicPrivateRoomPermissionsResponse::SetBasicPrivateRoomPermissionsResponse()
    : Response(NetworkMessageType::SetBasicPrivateRoomPermissionsResponse)
{
}

SetBasicPrivateRoomPermissionsResponse::SetBasicPrivateRoomPermissionsResponse(quint32 requestId,
                                                                               const ResponseError &error)
    : Response(NetworkMessageType::SetBasicPrivateRoomPermissionsResponse, requestId, error)
{
}

auto SetBasicPrivateRoomPermissionsResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetBasicPrivateRoomPermissionsResponse)

} // namespace client_server_protocol
