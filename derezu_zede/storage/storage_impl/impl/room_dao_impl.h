/*
 * Declares the room storage on top of a DaoContext, with one private row reader shared by the
 * selects.
 */
#pragma once

#include "room_dao.h"

class SQLiteStatementCursor;

namespace storage_impl {

class DaoContext;

class RoomDaoImpl : public RoomDao
{
public:
    explicit RoomDaoImpl(DaoContext *context);

    qint64 nextRoomId() override;
    void insertOrReplaceRoom(const Room &room) override;
    Room selectRoomByRoomId(qint64 roomId) override;
    QList<Room> selectAllRooms() override;
    void deleteRoomByRoomId(qint64 roomId) override;

private:
    static Room fromRow(SQLiteStatementCursor &cursor);

    // Not owned: nothing here deletes it, so it has to outlive this object.
    DaoContext *m_context;
};

} // namespace storage_impl
