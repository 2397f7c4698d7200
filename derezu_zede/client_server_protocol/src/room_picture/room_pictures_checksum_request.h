#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the checksum over the pictures of the requester's rooms.
class RoomPicturesChecksumRequest : public Request
{
#define RoomPicturesChecksumRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(RoomPicturesChecksumRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomPicturesChecksumRequest)

} // namespace client_server_protocol
