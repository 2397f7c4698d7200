#pragma once

// The membership of one user in one room, identified by the pair (user id, room id).

#include "user_to_room_relation_properties.h"

class UserToRoomRelation
{
public:
    // The null membership.
    UserToRoomRelation() = default;
    UserToRoomRelation(qint64 userId, qint64 roomId, const UserToRoomRelationProperties &properties)
        : m_isNull(false)
        , m_userId(userId)
        , m_roomId(roomId)
        , m_properties(properties)
    {
    }

    bool isNull() const { return m_isNull; }
    qint64 userId() const { return m_userId; }
    void setUserId(qint64 userId) { m_userId = userId; }
    qint64 roomId() const { return m_roomId; }
    void setRoomId(qint64 roomId) { m_roomId = roomId; }
    const UserToRoomRelationProperties &properties() const { return m_properties; }
    void setProperties(const UserToRoomRelationProperties &properties) { m_properties = properties; }

    friend bool operator==(const UserToRoomRelation &, const UserToRoomRelation &) = default;

private:
    bool m_isNull = true;
    qint64 m_userId = 0;
    qint64 m_roomId = 0;
    UserToRoomRelationProperties m_properties;
};
