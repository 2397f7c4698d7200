#include "set_specific_room_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

SetSpecificRoomPermissionsRequest::SetSpecificRoomPermissionsRequest()
    : Request(NetworkMessageType::SetSpecificRoomPermissionsRequest)
{
}

SetSpecificRoomPermissionsRequest::SetSpecificRoomPermissionsRequest(quint32 requestId, qint64 roomId,
                                                                     const RoomPermissions &specificRoomPermissions)
    : Request(NetworkMessageType::SetSpecificRoomPermissionsRequest, requestId)
    , m_roomId(roomId)
    , m_specificRoomPermissions(specificRoomPermissions)
{
}

auto SetSpecificRoomPermissionsRequest::wireFields()
{
    using R = SetSpecificRoomPermissionsRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_roomId">(&R::m_roomId),
                         field<"m_specificRoomPermissions.toString()", PermissionSetWire<RoomPermissions>>(
                             &R::m_specificRoomPermissions));
}

TESMAR_MESSAGE_CODEC(SetSpecificRoomPermissionsRequest)

SetSpecificRoomPermissionsResponse::SetSpecificRoomPermissionsResponse()
    : Response(NetworkMessageType::SetSpecificRoomPermissionsResponse)
{
}

SetSpecificRoomPermissionsResponse::SetSpecificRoomPermissionsResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetSpecificRoomPermissionsResponse, requestId, error)
{
}

auto SetSpecificRoomPermissionsResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetSpecificRoomPermissionsResponse)

} // namespace client_server_protocol
