#pragma once

#include "room_picture_dao.h"

class SQLiteStatementCursor;

namespace storage_impl {

class DaoContext;

class RoomPictureDaoImpl : public RoomPictureDao
{
public:
    explicit RoomPictureDaoImpl(DaoContext *context);

    void insertOrReplaceRoomPicture(const RoomPicture &roomPicture) override;
    void deleteRoomPictureByRoomId(qint64 roomId) override;
    RoomPicture selectRoomPictureByRoomId(qint64 roomId) override;
    QByteArray selectRoomPicturesChecksumByRoomIds(const QList<qint64> &roomIds) override;
    qint64 selectRoomPictureLastModifiedByRoomId(qint64 roomId) override;
    qint64 selectRoomPictureCount() override;

private:
    DaoContext *m_context;
};

} // namespace storage_impl
