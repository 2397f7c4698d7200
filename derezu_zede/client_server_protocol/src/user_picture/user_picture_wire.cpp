/*
 * Carries a user picture as a single ByteArray element of a message.
 */
#include "user_picture_wire.h"

#include "room_picture_serializer.h"
#include "user_picture_serializer.h"

#include <QByteArray>
#include <QByteArrayView>

using client_server_protocol_impl::RoomPictureSerializer;
using client_server_protocol_impl::UserPictureSerializer;

namespace client_server_protocol {

void UserPictureWire::write(ArgList &args, const UserPicture &picture)
{
    args.appendByteArray(RoomPictureSerializer::toByteArray(picture));
}

UserPicture UserPictureWire::read(ArgReader &reader)
{
    // The lambda fills the picture through the pointer and hands the serializer's result back to
    // readSerializedInPlace, which works on the element's bytes in place.
    return readSerializedInPlace<UserPicture>(reader, [](const QByteArray &bytes, UserPicture *picture) {
        return UserPictureSerializer::fromByteArray(bytes, picture);
    });
}

} // namespace client_server_protocol
