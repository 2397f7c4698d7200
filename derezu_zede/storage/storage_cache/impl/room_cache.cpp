/*
 * Answers room queries from a set that rooms() fills with one read of the whole table on first
 * use, and again after clear(). Writes go to the wrapped DAO first, so if it throws the set is not
 * touched.
 */
#include "room_cache.h"

#include "to_string_builder.h"

namespace storage_cache_impl {

RoomCache::RoomCache(RoomDao *wrapped)
    : m_wrapped(wrapped)
{
}

RoomSet &RoomCache::rooms()
{
    if (!m_roomSet)
        m_roomSet = RoomSet(m_wrapped->selectAllRooms());
    return *m_roomSet;
}

qint64 RoomCache::nextRoomId()
{
    return m_wrapped->nextRoomId();
}

void RoomCache::insertOrReplaceRoom(const Room &room)
{
    m_wrapped->insertOrReplaceRoom(room);
    // When nothing is loaded yet, rooms() reads the table here, after the write, so the new row is
    // already part of that read.
    rooms().insert(room);
}

Room RoomCache::selectRoomByRoomId(qint64 roomId)
{
    return rooms().findByRoomId(roomId);
}

QList<Room> RoomCache::selectAllRooms()
{
    return rooms().rooms();
}

void RoomCache::deleteRoomByRoomId(qint64 roomId)
{
    m_wrapped->deleteRoomByRoomId(roomId);
    rooms().removeByRoomId(roomId);
}

QString RoomCache::toString() const
{
    ToStringBuilder builder(QStringLiteral("RoomCache"));
    if (m_roomSet)
        builder.add(QStringLiteral("m_roomSetPtr->size()"), QString::number(m_roomSet->size()));
    return builder.toString();
}

} // namespace storage_cache_impl
