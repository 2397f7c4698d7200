#pragma once

#include "room_picture_dao.h"
#include "user_picture_dao.h"

#include <QString>

namespace storage_cache_impl {

// Pictures are large and read seldom: every call goes to the database.
class UserPictureCache : public UserPictureDao
{
public:
    explicit UserPictureCache(UserPictureDao *wrapped);

    void insertOrReplaceUserPicture(const UserPicture &userPicture) override;
    void deleteUserPictureByUserId(qint64 userId) override;
    UserPicture selectUserPictureByUserId(qint64 userId) override;
    QByteArray selectUserPicturesChecksumByUserIds(const QList<qint64> &userIds) override;
    QMap<qint64, qint64> selectUserPictureLastModifiedByUserIds(const QList<qint64> &userIds) override;
    qint64 selectUserPictureLastModifiedByUserId(qint64 userId) override;
    qint64 selectUserPictureCount() override;

    QString toString() const;

private:
    UserPictureDao *m_wrapped;
};

class RoomPictureCache : public RoomPictureDao
{
public:
    explicit RoomPictureCache(RoomPictureDao *wrapped);

    void insertOrReplaceRoomPicture(const RoomPicture &roomPicture) override;
    void deleteRoomPictureByRoomId(qint64 roomId) override;
    RoomPicture selectRoomPictureByRoomId(qint64 roomId) override;
    QByteArray selectRoomPicturesChecksumByRoomIds(const QList<qint64> &roomIds) override;
    QMap<qint64, qint64> selectRoomPictureLastModifiedByRoomIds(const QList<qint64> &roomIds) override;
    qint64 selectRoomPictureLastModifiedByRoomId(qint64 roomId) override;
    qint64 selectRoomPictureCount() override;

    QString toString() const;

private:
    RoomPictureDao *m_wrapped;
};

} // namespace storage_cache_impl
