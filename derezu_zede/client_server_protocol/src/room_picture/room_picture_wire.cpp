/*
 * Carries a room picture through an argument list as one byte array, with RoomPictureSerializer
 * converting in both directions.
 */
#include "room_picture_wire.h"

#include "room_picture_serializer.h"
#include "room_wires.h"

using client_server_protocol_impl::RoomPictureSerializer;

namespace client_server_protocol {

void RoomPictureWire::write(ArgList &args, const RoomPicture &picture)
{
    args.appendByteArray(RoomPictureSerializer::toByteArray(picture));
}

RoomPicture RoomPictureWire::read(ArgReader &reader)
{
    // The lambda passes on the serializer's result, through which bytes that are no picture fail
    // the message.
    return readSerializedInPlace<RoomPicture>(reader, [](const QByteArray &bytes, RoomPicture *picture) {
        return RoomPictureSerializer::fromByteArray(bytes, picture);
    });
}

} // namespace client_server_protocol
