/*
 * Forwards to RoomPictureSerializer, where the pointer's type selects the overload for user
 * pictures.
 */
#include "user_picture_serializer.h"

#include "room_picture_serializer.h"

namespace client_server_protocol_impl {

bool UserPictureSerializer::fromByteArray(const QByteArray &bytes, UserPicture *picture)
{
    return RoomPictureSerializer::fromByteArray(bytes, picture);
}

} // namespace client_server_protocol_impl
