#pragma once

// Room pictures: setting or removing one, and the lookups with which clients keep their cached pictures current
// (one checksum over the pictures of all the requester's rooms, and one room's picture unless the copy is
// current). Only members see a room's picture.

#include "room/room_request_handler_base.h"

#include "room_picture_request.h"
#include "room_picture_response.h"
#include "room_pictures_checksum_request.h"
#include "room_pictures_checksum_response.h"
#include "set_room_picture_request.h"

#include <QByteArray>
#include <QMap>

namespace network_message_processor_impl {

// Empty picture bytes remove the picture.
TESMAR_ROOM_GROUP_HANDLER(SetRoomPictureRequest)
// A room the requester is not a member of is answered as one without a picture.
TESMAR_ROOM_GROUP_HANDLER(RoomPictureRequest)
TESMAR_ROOM_GROUP_HANDLER(RoomPicturesChecksumRequest)

// SHA-1 over one record per picture in ascending room id order: the room id and the picture's last-modified time,
// each a little-endian 64-bit integer. Clients compute the same over their cache.
QByteArray roomPicturesChecksum(const QMap<qint64, qint64> &roomIdToLastModified);

} // namespace network_message_processor_impl
