#pragma once

#include "dao_operations.h"
#include "user_picture.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The operations of the USER_PICTURE table in slot order; the last column names the picture table's operation
// that answers each one (the table keyed by room answers the same way).
#define TESMAR_USER_PICTURE_DAO_OPERATIONS(X)                                                                          \
    X(void, insertOrReplaceUserPicture, (const UserPicture &userPicture), (userPicture), insertOrReplace)              \
    X(void, deleteUserPictureByUserId, (qint64 userId), (userId), deleteByOwnerId)                                     \
    X(UserPicture, selectUserPictureByUserId, (qint64 userId), (userId), selectByOwnerId)                              \
    /* SHA-1 over (user id, last modified) of the pictures of those users, ascending by user id, as 8-byte          \
       little-endian numbers; users without a picture add nothing. */  \
    X(QByteArray, selectUserPicturesChecksumByUserIds, (const QList<qint64> &userIds), (userIds),                      \
      selectChecksumByOwnerIds)                                                                                        \
    /* User id -> last modified of the pictures of those users, ascending by user id; users without a picture        \
       have no entry. */ \
    X(LastModifiedById, selectUserPictureLastModifiedByUserIds, (const QList<qint64> &userIds), (userIds),             \
      selectLastModifiedByOwnerIds)                                                                                    \
    /* -1 when the user has no picture. */                                                                             \
    X(qint64, selectUserPictureLastModifiedByUserId, (qint64 userId), (userId), selectLastModifiedByOwnerId)           \
    X(qint64, selectUserPictureCount, (), (), selectCount)

// The USER_PICTURE table: one picture per user.
class UserPictureDao
{
public:
    virtual ~UserPictureDao() = default;

    TESMAR_USER_PICTURE_DAO_OPERATIONS(TESMAR_DAO_PURE_VIRTUAL)
};

TESMAR_FORWARDING_DAO(UserPictureDao, TESMAR_USER_PICTURE_DAO_OPERATIONS);
