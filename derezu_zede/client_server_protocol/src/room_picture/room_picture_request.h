#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for a room's picture unless the client's copy is current.
class RoomPictureRequest : public Request
{
#define RoomPictureRequest_FIELDS(F)                                                                                   \
    F(qint64, roomId, {-1}, Labelled(Value, "roomId()"))                                                               \
    /* The last-modified time of the client's copy, UTC milliseconds. */                                               \
    F(qint64, roomPictureLastModifiedUtcMillis, {}, Labelled(Value, "roomPictureLastModifiedUtcMillis()"))
    TESMAR_REQUEST_FIELDS(RoomPictureRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomPictureRequest)

} // namespace client_server_protocol
