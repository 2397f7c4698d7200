#pragma once

#include "user_picture.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QtGlobal>

// The USER_PICTURE table: one picture per user.
class UserPictureDao
{
public:
    virtual ~UserPictureDao() = default;

    virtual void insertOrReplaceUserPicture(const UserPicture &userPicture) = 0;
    virtual void deleteUserPictureByUserId(qint64 userId) = 0;
    virtual UserPicture selectUserPictureByUserId(qint64 userId) = 0;
    // SHA-1 over (user id, last modified) of the pictures of those users, ascending by user id, as 8-byte
    // little-endian numbers; users without a picture add nothing.
    virtual QByteArray selectUserPicturesChecksumByUserIds(const QList<qint64> &userIds) = 0;
    // User id -> last modified of the pictures of those users, ascending by user id; users without a picture
    // have no entry.
    virtual QMap<qint64, qint64> selectUserPictureLastModifiedByUserIds(const QList<qint64> &userIds) = 0;
    // -1 when the user has no picture.
    virtual qint64 selectUserPictureLastModifiedByUserId(qint64 userId) = 0;
    virtual qint64 selectUserPictureCount() = 0;
};
