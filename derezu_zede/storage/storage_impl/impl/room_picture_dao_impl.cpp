/*
 * Answers the room picture operations by passing each one on to m_table, with the room's id in the
 * part of the owner's id. The SQL texts name the ROOM_PICTURE table and its ROOM_ID key. No method
 * here touches the database or changes a result by itself.
 */
#include "room_picture_dao_impl.h"

#include "storage_schema.h"

namespace storage_impl {

namespace {
const char kInsertOrReplace[] = "INSERT OR REPLACE INTO ROOM_PICTURE (ROOM_ID, IMAGE_DATA, PROPERTIES, "
                                "CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?)";
const char kDeleteById[] = "DELETE FROM ROOM_PICTURE WHERE ROOM_ID = ?";
// SELECT * leaves the order of the values to the table's definition, so whoever reads the row
// depends on that order.
const char kSelectById[] = "SELECT * FROM ROOM_PICTURE WHERE ROOM_ID = ?";
const char kSelectLastModified[] = "SELECT LAST_MODIFIED_UTC_MILLIS FROM ROOM_PICTURE WHERE ROOM_ID = ?";
const char kSelectCount[] = "SELECT COUNT (*) FROM ROOM_PICTURE";
// Head and tail enclose a list of ids that differs from call to call; the tail's ORDER BY makes
// the order of the rows independent of the order of the list.
const char kChecksumHead[] = "SELECT ROOM_ID, LAST_MODIFIED_UTC_MILLIS FROM ROOM_PICTURE WHERE ROOM_ID IN (";
const char kChecksumTail[] = ") ORDER BY ROOM_ID ASC";
} // namespace

RoomPictureDaoImpl::RoomPictureDaoImpl(DaoContext *context)
    : m_table(context, StorageSchema::kCreateRoomPictureTable,
              {kInsertOrReplace, kDeleteById, kSelectById, kSelectLastModified, kSelectCount, kChecksumHead,
               kChecksumTail})
{
}

void RoomPictureDaoImpl::insertOrReplaceRoomPicture(const RoomPicture &roomPicture)
{
    m_table.insertOrReplace(roomPicture.roomId(), roomPicture);
}

void RoomPictureDaoImpl::deleteRoomPictureByRoomId(qint64 roomId)
{
    m_table.deleteByOwnerId(roomId);
}

RoomPicture RoomPictureDaoImpl::selectRoomPictureByRoomId(qint64 roomId)
{
    return m_table.selectByOwnerId(roomId);
}

QByteArray RoomPictureDaoImpl::selectRoomPicturesChecksumByRoomIds(const QList<qint64> &roomIds)
{
    return m_table.selectChecksumByOwnerIds(roomIds);
}

QMap<qint64, qint64> RoomPictureDaoImpl::selectRoomPictureLastModifiedByRoomIds(const QList<qint64> &roomIds)
{
    return m_table.selectLastModifiedByOwnerIds(roomIds);
}

qint64 RoomPictureDaoImpl::selectRoomPictureLastModifiedByRoomId(qint64 roomId)
{
    // The result is passed on as it is, including the -1 by which the table reports that the room
    // has no picture.
    return m_table.selectLastModifiedByOwnerId(roomId);
}

qint64 RoomPictureDaoImpl::selectRoomPictureCount()
{
    return m_table.selectCount();
}

} // namespace storage_impl
