#pragma once

#include "picture_table.h"
#include "user_picture_dao.h"

namespace storage_impl {

class DaoContext;

class UserPictureDaoImpl : public UserPictureDao
{
public:
    explicit UserPictureDaoImpl(DaoContext *context);

    void insertOrReplaceUserPicture(const UserPicture &userPicture) override;
    void deleteUserPictureByUserId(qint64 userId) override;
    UserPicture selectUserPictureByUserId(qint64 userId) override;
    QByteArray selectUserPicturesChecksumByUserIds(const QList<qint64> &userIds) override;
    QMap<qint64, qint64> selectUserPictureLastModifiedByUserIds(const QList<qint64> &userIds) override;
    qint64 selectUserPictureLastModifiedByUserId(qint64 userId) override;
    qint64 selectUserPictureCount() override;

private:
    PictureTable<UserPicture> m_table;
};

} // namespace storage_impl
