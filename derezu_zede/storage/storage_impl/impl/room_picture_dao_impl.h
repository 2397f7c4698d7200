#pragma once

#include "picture_table.h"
#include "room_picture_dao.h"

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
    QMap<qint64, qint64> selectRoomPictureLastModifiedByRoomIds(const QList<qint64> &roomIds) override;
    qint64 selectRoomPictureLastModifiedByRoomId(qint64 roomId) override;
    qint64 selectRoomPictureCount() override;

private:
    PictureTable<RoomPicture> m_table;
};

} // namespace storage_impl
