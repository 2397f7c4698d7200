/*
 * Keeps the rooms in the ROOM table, one row per room id. Each method takes a prepared statement
 * from the context by the address of its SQL constant, binds the values in the order of the
 * placeholders and runs it. Rows become Room objects in fromRow, which both selects share. The
 * constructor creates the table, so it runs before any other method.
 */
#include "room_dao_impl.h"

#include "dao_context.h"
#include "sqlite_statement_cursor.h"
#include "storage_schema.h"

namespace storage_impl {

namespace {
const char kInsertOrReplace[] = "INSERT OR REPLACE INTO ROOM (ROOM_ID, ROOM_TYPE, ROOM_NAME, PROPERTIES, "
                                "CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?, ?)";
const char kSelectById[] = "SELECT * FROM ROOM WHERE ROOM_ID = ?";
const char kSelectAll[] = "SELECT * FROM ROOM ORDER BY ROOM_ID ASC";
const char kDeleteById[] = "DELETE FROM ROOM WHERE ROOM_ID = ?";
} // namespace

RoomDaoImpl::RoomDaoImpl(DaoContext *context)
    : m_context(context)
{
    m_context->exec(StorageSchema::kCreateRoomTable);
}

qint64 RoomDaoImpl::nextRoomId()
{
    return m_context->nextId(EntityType::Room);
}

void RoomDaoImpl::insertOrReplaceRoom(const Room &room)
{
    SQLiteStatementCursor cursor(m_context->statement(kInsertOrReplace));
    // The six binds match the column list of kInsertOrReplace one by one; the type is stored as an
    // integer and the properties as their serialized bytes.
    cursor.bindNextInt64(room.roomId());
    cursor.bindNextInt(room.roomType().toInt());
    cursor.bindNextString(room.roomName());
    cursor.bindNextByteArray(room.properties().toByteArray());
    cursor.bindNextInt64(room.createdUtcMillis());
    cursor.bindNextInt64(room.lastModifiedUtcMillis());
    cursor.exec();
}

Room RoomDaoImpl::selectRoomByRoomId(qint64 roomId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectById));
    cursor.bindNextInt64(roomId);
    // An unknown id gives a default-constructed Room, not an error.
    return cursor.nextRow() ? fromRow(cursor) : Room();
}

QList<Room> RoomDaoImpl::selectAllRooms()
{
    QList<Room> rooms;
    SQLiteStatementCursor cursor(m_context->statement(kSelectAll));
    while (cursor.nextRow())
        rooms.append(fromRow(cursor));
    return rooms;
}

void RoomDaoImpl::deleteRoomByRoomId(qint64 roomId)
{
    // Only the row in ROOM is named here; this method issues no statement for the room's messages
    // or picture.
    SQLiteStatementCursor cursor(m_context->statement(kDeleteById));
    cursor.bindNextInt64(roomId);
    cursor.exec();
}

Room RoomDaoImpl::fromRow(SQLiteStatementCursor &cursor)
{
    // The reads follow the column order of SELECT *. They go through locals because the order of
    // evaluation inside the constructor's argument list is not fixed.
    const qint64 roomId = cursor.readNextInt64();
    const RoomType roomType = RoomType::fromInt(cursor.readNextInt());
    const QString roomName = cursor.readNextString();
    const RoomProperties properties = RoomProperties::fromByteArray(cursor.readNextByteArray());
    const qint64 createdUtcMillis = cursor.readNextInt64();
    const qint64 lastModifiedUtcMillis = cursor.readNextInt64();
    return Room(roomId, roomType, roomName, properties, createdUtcMillis, lastModifiedUtcMillis);
}

} // namespace storage_impl
