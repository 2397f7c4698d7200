#pragma once

// The byte forms of rooms inside messages.

#include "room.h"
#include "room_set.h"

#include <QByteArray>

namespace client_server_protocol_impl {

class RoomSerializer
{
public:
    static bool fromByteArray(const QByteArray &bytes, Room *room);
    static bool fromByteArray(const QByteArray &bytes, RoomSet *rooms);
    static QByteArray toByteArray(const Room &room);
    static QByteArray toByteArray(const RoomSet &rooms);
};

} // namespace client_server_protocol_impl
