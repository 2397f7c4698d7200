#include "room_picture_serializer.h"

#include "entity_fields_codec.h"

// The property records of both pictures have no fields: they write empty bytes and read any bytes as the one
// default record.
TESMAR_ENTITY_FIELDS_CODEC(RoomPicture)
TESMAR_ENTITY_FIELDS_CODEC(UserPicture)

namespace client_server_protocol_impl {

QByteArray RoomPictureSerializer::toByteArray(const RoomPicture &picture)
{
    return writeEntity(picture);
}

QByteArray RoomPictureSerializer::toByteArray(const UserPicture &picture)
{
    return writeEntity(picture);
}

bool RoomPictureSerializer::fromByteArray(const QByteArray &bytes, RoomPicture *picture)
{
    return readEntity(bytes, picture);
}

bool RoomPictureSerializer::fromByteArray(const QByteArray &bytes, UserPicture *picture)
{
    return readEntity(bytes, picture);
}

} // namespace client_server_protocol_impl
