#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the basic permissions of private rooms.
class BasicPrivateRoomPermissionsRequest : public Request
{
#define BasicPrivateRoomPermissionsRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(BasicPrivateRoomPermissionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicPrivateRoomPermissionsRequest)

} // namespace client_server_protocol
