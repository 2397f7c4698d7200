#pragma once

#include "room_dao.h"
#include "room_set.h"

#include <QString>

#include <optional>

namespace storage_cache_impl {

// The whole ROOM table in memory after its first use; writes reach the database first.
class RoomCache : public RoomDao
{
public:
    explicit RoomCache(RoomDao *wrapped);

    qint64 nextRoomId() override;
    void insertOrReplaceRoom(const Room &room) override;
    Room selectRoomByRoomId(qint64 roomId) override;
    QList<Room> selectAllRooms() override;
    void deleteRoomByRoomId(qint64 roomId) override;

    void clear() { m_roomSet.reset(); }
    QString toString() const;

private:
    RoomSet &rooms();

    RoomDao *m_wrapped;
    std::optional<RoomSet> m_roomSet;
};

} // namespace storage_cache_impl
