#pragma once

// The membership of one user in one room, identified by the pair (user id, room id).

#include "user_to_room_relation_properties.h"
#include "value_fields.h"

// The null membership has user and room id 0 and the default properties.
class UserToRoomRelation
{
#define UserToRoomRelation_FIELDS(F)                                                                                   \
    F(qint64, userId, {}, Value)                                                                                       \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(UserToRoomRelationProperties, properties, {}, Text)
    TESMAR_VALUE_FIELDS(UserToRoomRelation)

public:
    void setUserId(qint64 userId)
    {
        m_userId = userId;
    }
    void setRoomId(qint64 roomId)
    {
        m_roomId = roomId;
    }
    void setProperties(const UserToRoomRelationProperties &properties)
    {
        m_properties = properties;
    }

    friend bool operator==(const UserToRoomRelation &, const UserToRoomRelation &) = default;
};
