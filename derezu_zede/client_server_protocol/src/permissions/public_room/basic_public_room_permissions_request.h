#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the basic permissions of public rooms.
class BasicPublicRoomPermissionsRequest : public Request
{
#define BasicPublicRoomPermissionsRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(BasicPublicRoomPermissionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicPublicRoomPermissionsRequest)

} // namespace client_server_protocol
