#pragma once

// The byte form of a room picture inside messages; user pictures share it.

#include "room_picture.h"
#include "user_picture.h"

#include <QByteArray>

namespace client_server_protocol_impl {

class RoomPictureSerializer
{
public:
    static bool fromByteArray(const QByteArray &bytes, RoomPicture *picture);
    static QByteArray toByteArray(const RoomPicture &picture);
    // The same layout with the user's id in place of the room's.
    static bool fromByteArray(const QByteArray &bytes, UserPicture *picture);
    static QByteArray toByteArray(const UserPicture &picture);
};

} // namespace client_server_protocol_impl
