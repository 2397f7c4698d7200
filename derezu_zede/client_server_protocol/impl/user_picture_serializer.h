#pragma once

// Reads a user picture inside messages; RoomPictureSerializer reads and writes the one layout of both pictures.

#include "user_picture.h"

#include <QByteArray>

namespace client_server_protocol_impl {

class UserPictureSerializer
{
public:
    static bool fromByteArray(const QByteArray &bytes, UserPicture *picture);
};

} // namespace client_server_protocol_impl
