#pragma once

#include "flat_set.h"
#include "room.h"
#include "sorted_entity_list.h"

#include <QList>
#include <QString>

namespace entity_set_impl {
struct RoomIdOf {
    qint64 operator()(const Room &room) const { return room.roomId(); }
};
} // namespace entity_set_impl

// Rooms ascending by room id, one per id.
class RoomSet : public SortedEntityList<Room, entity_set_impl::RoomIdOf>
{
public:
    RoomSet() = default;
    explicit RoomSet(const QList<Room> &rooms)
        : SortedEntityList(rooms)
    {
    }

    const QList<Room> &rooms() const { return m_list; }

    // The null room when absent.
    Room findByRoomId(qint64 roomId) const;
    void removeByRoomId(qint64 roomId);
    FlatSet<qint64> roomIds() const;
    // The rooms whose id occurs in roomIds; order and repetitions of roomIds do not matter.
    RoomSet filteredByRoomIds(const QList<qint64> &roomIds) const;

    // "RoomSet[" + the rooms' debug texts joined by ", " + "]".
    QString toString() const;
};
