#include "basic_private_room_permissions_request.h"

#include "message_fields.h"

namespace client_server_protocol {

BasicPrivateRoomPermissionsRequest::BasicPrivateRoomPermissionsRequest()
    : Request(NetworkMessageType::BasicPrivateRoomPermissionsRequest)
{
}

BasicPrivateRoomPermissionsRequest::BasicPrivateRoomPermissionsRequest(quint32 requestId)
    : Request(NetworkMessageType::BasicPrivateRoomPermissionsRequest, requestId)
{
}

auto BasicPrivateRoomPermissionsRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(BasicPrivateRoomPermissionsRequest)

} // namespace client_server_protocol
