#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Creates a public room with the given name; the requester becomes its moderator.
class CreatePublicRoomRequest : public Request
{
#define CreatePublicRoomRequest_FIELDS(F) F(QString, roomName, {}, Value)
    TESMAR_REQUEST_FIELDS(CreatePublicRoomRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(CreatePublicRoomRequest)
TESMAR_ERROR_RESPONSE(CreatePublicRoomRequest, CreatePublicRoomResponse)

} // namespace client_server_protocol
