#include "picture_caches.h"

namespace storage_cache_impl {

UserPictureCache::UserPictureCache(UserPictureDao *wrapped)
    : m_wrapped(wrapped)
{
}

void UserPictureCache::insertOrReplaceUserPicture(const UserPicture &userPicture)
{
    m_wrapped->insertOrReplaceUserPicture(userPicture);
}

void UserPictureCache::deleteUserPictureByUserId(qint64 userId)
{
    m_wrapped->deleteUserPictureByUserId(userId);
}

UserPicture UserPictureCache::selectUserPictureByUserId(qint64 userId)
{
    return m_wrapped->selectUserPictureByUserId(userId);
}

QByteArray UserPictureCache::selectUserPicturesChecksumByUserIds(const QList<qint64> &userIds)
{
    return m_wrapped->selectUserPicturesChecksumByUserIds(userIds);
}

QMap<qint64, qint64> UserPictureCache::selectUserPictureLastModifiedByUserIds(const QList<qint64> &userIds)
{
    return m_wrapped->selectUserPictureLastModifiedByUserIds(userIds);
}

qint64 UserPictureCache::selectUserPictureLastModifiedByUserId(qint64 userId)
{
    return m_wrapped->selectUserPictureLastModifiedByUserId(userId);
}

qint64 UserPictureCache::selectUserPictureCount()
{
    return m_wrapped->selectUserPictureCount();
}

QString UserPictureCache::toString() const
{
    return QStringLiteral("UserPictureCache[0]");
}

RoomPictureCache::RoomPictureCache(RoomPictureDao *wrapped)
    : m_wrapped(wrapped)
{
}

void RoomPictureCache::insertOrReplaceRoomPicture(const RoomPicture &roomPicture)
{
    m_wrapped->insertOrReplaceRoomPicture(roomPicture);
}

void RoomPictureCache::deleteRoomPictureByRoomId(qint64 roomId)
{
    m_wrapped->deleteRoomPictureByRoomId(roomId);
}

RoomPicture RoomPictureCache::selectRoomPictureByRoomId(qint64 roomId)
{
    return m_wrapped->selectRoomPictureByRoomId(roomId);
}

QByteArray RoomPictureCache::selectRoomPicturesChecksumByRoomIds(const QList<qint64> &roomIds)
{
    return m_wrapped->selectRoomPicturesChecksumByRoomIds(roomIds);
}

QMap<qint64, qint64> RoomPictureCache::selectRoomPictureLastModifiedByRoomIds(const QList<qint64> &roomIds)
{
    return m_wrapped->selectRoomPictureLastModifiedByRoomIds(roomIds);
}

qint64 RoomPictureCache::selectRoomPictureLastModifiedByRoomId(qint64 roomId)
{
    return m_wrapped->selectRoomPictureLastModifiedByRoomId(roomId);
}

qint64 RoomPictureCache::selectRoomPictureCount()
{
    return m_wrapped->selectRoomPictureCount();
}

QString RoomPictureCache::toString() const
{
    return QStringLiteral("RoomPictureCache[0]");
}

} // namespace storage_cache_impl
