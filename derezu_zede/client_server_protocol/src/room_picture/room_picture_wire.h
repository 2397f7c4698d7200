#pragma once

// How a room picture travels in the picture messages: one ByteArray element holding the picture's argument list,
// empty for the null picture. Bytes that are no picture fail the message.

#include "message_wires.h"
#include "room_picture.h"

#include <QString>

namespace client_server_protocol {

struct RoomPictureWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const RoomPicture &picture);
    // Decodes the element in place: the image data is copied once, out of the received list.
    static RoomPicture read(ArgReader &reader);
    static QString text(const RoomPicture &picture) { return picture.toString(); }
};

} // namespace client_server_protocol
