#pragma once

#include "room_picture.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QtGlobal>

// The ROOM_PICTURE table: one picture per room.
class RoomPictureDao
{
public:
    virtual ~RoomPictureDao() = default;

    virtual void insertOrReplaceRoomPicture(const RoomPicture &roomPicture) = 0;
    virtual void deleteRoomPictureByRoomId(qint64 roomId) = 0;
    virtual RoomPicture selectRoomPictureByRoomId(qint64 roomId) = 0;
    // SHA-1 over (room id, last modified) of the pictures of those rooms, ascending by room id.
    virtual QByteArray selectRoomPicturesChecksumByRoomIds(const QList<qint64> &roomIds) = 0;
    // Room id -> last modified of the pictures of those rooms, ascending by room id; rooms without a picture
    // have no entry.
    virtual QMap<qint64, qint64> selectRoomPictureLastModifiedByRoomIds(const QList<qint64> &roomIds) = 0;
    // -1 when the room has no picture.
    virtual qint64 selectRoomPictureLastModifiedByRoomId(qint64 roomId) = 0;
    virtual qint64 selectRoomPictureCount() = 0;
};
