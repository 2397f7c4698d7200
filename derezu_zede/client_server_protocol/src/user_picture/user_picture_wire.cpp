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
    const QByteArrayView view = reader.readByteArrayView();
    UserPicture picture;
    // The byte array borrows the received list's buffer, which outlives this call; the serializer keeps copies.
    if (!reader.hasError()
        && !UserPictureSerializer::fromByteArray(QByteArray::fromRawData(view.data(), view.size()), &picture))
        reader.refuse();
    return picture;
}

} // namespace client_server_protocol
