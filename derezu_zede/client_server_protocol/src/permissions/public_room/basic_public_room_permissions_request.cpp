#include "basic_public_room_permissions_request.h"

#include "message_fields.h"

namespace client_server_protocol {

BasicPublicRoomPermissionsRequest::BasicPublicRoomPermissionsRequest()
    : Request(NetworkMessageType::BasicPublicRoomPermissionsRequest)
{
}

BasicPublicRoomPermissionsRequest::BasicPublicRoomPermissionsRequest(quint32 requestId)
    : Request(NetworkMessageType::BasicPublicRoomPermissionsRequest, requestId)
{
}

auto BasicPublicRoomPermissionsRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(BasicPublicRoomPermissionsRequest)

} // namespace client_server_protocol
