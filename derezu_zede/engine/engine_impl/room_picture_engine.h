#pragma once

// The pictures of rooms: one per room, stored as the encoded image with its times. Every change is announced.

#include "engine_result.h"
#include "flat_set.h"
#include "room_picture.h"

#include <QByteArray>
#include <QMap>
#include <QObject>

class RoomPictureEngine : public QObject
{
public:
    explicit RoomPictureEngine(QObject *parent)
        : QObject(parent)
    {
    }

    // Stores the picture as passed, replacing the room's picture. Refused when the room does not exist.
    virtual EngineResult<void> createOrUpdateRoomPicture(const RoomPicture &roomPicture) = 0;
    // Stores the image as the room's picture, keeping the creation time of the picture it replaces; now is the
    // modification time (and the creation time of a first picture). Refused when the room does not exist.
    virtual EngineResult<void> createOrUpdateRoomPicture(qint64 roomId, const QByteArray &imageData,
                                                         const RoomPictureProperties &properties) = 0;
    // Announced whether or not the room had a picture; the room itself is not looked up. Refused, unannounced,
    // when the storage still holds the picture afterwards.
    virtual EngineResult<void> deleteRoomPictureByRoomId(qint64 roomId) = 0;
    // The null picture when the room has none.
    virtual RoomPicture roomPictureByRoomId(qint64 roomId) = 0;
    // Room id -> last modified of the pictures of those rooms, ascending; rooms without a picture are left out.
    virtual QMap<qint64, qint64> roomPictureLastModifiedByRoomIds(const FlatSet<qint64> &roomIds) = 0;
    // -1 when the room has no picture.
    virtual qint64 roomPictureLastModifiedByRoomId(qint64 roomId) = 0;
    virtual qint64 roomPictureCount() = 0;
};
