#include "room_picture_dao_impl.h"

#include "dao_context.h"
#include "dao_util.h"
#include "sqlite_statement_cursor.h"
#include "storage_schema.h"

namespace storage_impl {

namespace {
const char kInsertOrReplace[] = "INSERT OR REPLACE INTO ROOM_PICTURE (ROOM_ID, IMAGE_DATA, PROPERTIES, "
                                "CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?)";
const char kDeleteById[] = "DELETE FROM ROOM_PICTURE WHERE ROOM_ID = ?";
const char kSelectById[] = "SELECT * FROM ROOM_PICTURE WHERE ROOM_ID = ?";
const char kSelectLastModified[] = "SELECT LAST_MODIFIED_UTC_MILLIS FROM ROOM_PICTURE WHERE ROOM_ID = ?";
const char kSelectCount[] = "SELECT COUNT (*) FROM ROOM_PICTURE";
} // namespace

RoomPictureDaoImpl::RoomPictureDaoImpl(DaoContext *context)
    : m_context(context)
{
    m_context->exec(StorageSchema::kCreateRoomPictureTable);
}

void RoomPictureDaoImpl::insertOrReplaceRoomPicture(const RoomPicture &roomPicture)
{
    SQLiteStatementCursor cursor(m_context->statement(kInsertOrReplace));
    cursor.bindNextInt64(roomPicture.roomId());
    cursor.bindNextByteArray(roomPicture.imageData());
    cursor.bindNextByteArray(roomPicture.properties().toByteArray());
    cursor.bindNextInt64(roomPicture.createdUtcMillis());
    cursor.bindNextInt64(roomPicture.lastModifiedUtcMillis());
    cursor.exec();
}

void RoomPictureDaoImpl::deleteRoomPictureByRoomId(qint64 roomId)
{
    SQLiteStatementCursor cursor(m_context->statement(kDeleteById));
    cursor.bindNextInt64(roomId);
    cursor.exec();
}

RoomPicture RoomPictureDaoImpl::selectRoomPictureByRoomId(qint64 roomId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectById));
    cursor.bindNextInt64(roomId);
    if (!cursor.nextRow())
        return RoomPicture();
    const qint64 id = cursor.readNextInt64();
    const QByteArray imageData = cursor.readNextByteArray();
    cursor.readNextByteArray(); // the properties record carries no data
    const qint64 createdUtcMillis = cursor.readNextInt64();
    const qint64 lastModifiedUtcMillis = cursor.readNextInt64();
    return RoomPicture(id, imageData, RoomPictureProperties(), createdUtcMillis, lastModifiedUtcMillis);
}

QByteArray RoomPictureDaoImpl::selectRoomPicturesChecksumByRoomIds(const QList<qint64> &roomIds)
{
    return DaoUtil::idAndLastModifiedChecksum(
        m_context, QStringLiteral("SELECT ROOM_ID, LAST_MODIFIED_UTC_MILLIS FROM ROOM_PICTURE WHERE ROOM_ID IN (")
                       + DaoUtil::joinIds(roomIds) + QStringLiteral(") ORDER BY ROOM_ID ASC"));
}

qint64 RoomPictureDaoImpl::selectRoomPictureLastModifiedByRoomId(qint64 roomId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectLastModified));
    cursor.bindNextInt64(roomId);
    return cursor.nextRow() ? cursor.readNextInt64() : -1;
}

qint64 RoomPictureDaoImpl::selectRoomPictureCount()
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectCount));
    return cursor.nextRow() ? cursor.readNextInt64() : 0;
}

} // namespace storage_impl
