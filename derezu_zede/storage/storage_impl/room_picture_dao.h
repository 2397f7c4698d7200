#pragma once

#include "dao_operations.h"
#include "room_picture.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The operations of the ROOM_PICTURE table in slot order; the last column names the picture table's operation
// that answers each one (the table keyed by user answers the same way).
#define TESMAR_ROOM_PICTURE_DAO_OPERATIONS(X)                                                                          \
    X(void, insertOrReplaceRoomPicture, (const RoomPicture &roomPicture), (roomPicture), insertOrReplace)              \
    X(void, deleteRoomPictureByRoomId, (qint64 roomId), (roomId), deleteByOwnerId)                                     \
    X(RoomPicture, selectRoomPictureByRoomId, (qint64 roomId), (roomId), selectByOwnerId)                              \
    /* SHA-1 over (room id, last modified) of the pictures of those rooms, ascending by room id, as 8-byte          \
       little-endian numbers; rooms without a picture add nothing. */  \
    X(QByteArray, selectRoomPicturesChecksumByRoomIds, (const QList<qint64> &roomIds), (roomIds),                      \
      selectChecksumByOwnerIds)                                                                                        \
    /* Room id -> last modified of the pictures of those rooms, ascending by room id; rooms without a picture        \
       have no entry. */ \
    X(LastModifiedById, selectRoomPictureLastModifiedByRoomIds, (const QList<qint64> &roomIds), (roomIds),             \
      selectLastModifiedByOwnerIds)                                                                                    \
    /* -1 when the room has no picture. */                                                                             \
    X(qint64, selectRoomPictureLastModifiedByRoomId, (qint64 roomId), (roomId), selectLastModifiedByOwnerId)           \
    X(qint64, selectRoomPictureCount, (), (), selectCount)

// The ROOM_PICTURE table: one picture per room.
class RoomPictureDao
{
public:
    virtual ~RoomPictureDao() = default;

    TESMAR_ROOM_PICTURE_DAO_OPERATIONS(TESMAR_DAO_PURE_VIRTUAL)
};

TESMAR_FORWARDING_DAO(RoomPictureDao, TESMAR_ROOM_PICTURE_DAO_OPERATIONS);
