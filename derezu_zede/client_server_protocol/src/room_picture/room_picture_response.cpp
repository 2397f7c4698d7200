#include "room_picture_response.h"

#include "message_fields.h"
#include "room_picture_wire.h"

namespace client_server_protocol {

namespace {

// The status travels as its number and prints by its name.
struct RoomPictureStatusWire : MessageWire<RoomPictureResponse::Status> {
    static QString text(RoomPictureResponse::Status status) { return status.name(); }
};

} // namespace

// A status number outside the table fails the response.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(RoomPictureResponse, WithoutErrorSlot())

} // namespace client_server_protocol
