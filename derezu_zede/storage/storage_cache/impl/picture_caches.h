#pragma once

#include "room_picture_dao.h"
#include "user_picture_dao.h"

#include <QString>

namespace storage_cache_impl {

// Pictures are large and read seldom: every call goes to the database.
class UserPictureCache : public ForwardingDao<UserPictureDao>
{
public:
    using ForwardingDao::ForwardingDao;

    QString toString() const;
};

class RoomPictureCache : public ForwardingDao<RoomPictureDao>
{
public:
    using ForwardingDao::ForwardingDao;

    QString toString() const;
};

} // namespace storage_cache_impl
