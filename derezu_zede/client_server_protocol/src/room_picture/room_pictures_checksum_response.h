#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// The SHA-1 checksum over the pictures of the requester's rooms. It carries no error.
class RoomPicturesChecksumResponse : public Response
{
#define RoomPicturesChecksumResponse_FIELDS(F) F(QByteArray, roomPicturesChecksum, {}, Value)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(RoomPicturesChecksumResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomPicturesChecksumResponse)

} // namespace client_server_protocol
