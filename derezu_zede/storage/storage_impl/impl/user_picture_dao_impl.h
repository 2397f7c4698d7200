/*
 * Answers the user picture operations by expanding one macro list over a picture table made for
 * users.
 */
#pragma once

#include "picture_table.h"
#include "user_picture_dao.h"

namespace storage_impl {

class UserPictureDaoImpl : public UserPictureDao
{
public:
    explicit UserPictureDaoImpl(DaoContext *context)
        : m_table(context)
    {
    }

    TESMAR_USER_PICTURE_DAO_OPERATIONS(TESMAR_PICTURE_TABLE_OPERATION)

private:
    PictureTable<UserPictureTable> m_table;
};

} // namespace storage_impl
