#pragma once

#include "room.h"

#include <QList>
#include <QtGlobal>

// The ROOM table: public rooms and private chats.
class RoomDao
{
public:
    virtual ~RoomDao() = default;

    virtual qint64 nextRoomId() = 0;
    virtual void insertOrReplaceRoom(const Room &room) = 0;
    // The null room when there is no row.
    virtual Room selectRoomByRoomId(qint64 roomId) = 0;
    // Ascending by room id.
    virtual QList<Room> selectAllRooms() = 0;
    virtual void deleteRoomByRoomId(qint64 roomId) = 0;
};
