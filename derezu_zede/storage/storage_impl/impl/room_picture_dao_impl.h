/*
 * Implements the room picture interface by expanding its operation list into overrides that
 * forward to a PictureTable for rooms.
 */
#pragma once

#include "picture_table.h"
#include "room_picture_dao.h"

namespace storage_impl {

class RoomPictureDaoImpl : public RoomPictureDao
{
public:
    explicit RoomPictureDaoImpl(DaoContext *context)
        : m_table(context)
    {
    }

    TESMAR_ROOM_PICTURE_DAO_OPERATIONS(TESMAR_PICTURE_TABLE_OPERATION)

private:
    PictureTable<RoomPictureTable> m_table;
};

} // namespace storage_impl
