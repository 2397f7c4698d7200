#pragma once

#include "flat_set.h"
#include "user_to_room_relation.h"
#include "user_to_room_relation_set.h"

#include <QList>
#include <QtGlobal>

// The USER_TO_ROOM_RELATION table: memberships of users in rooms.
class UserToRoomRelationDao
{
public:
    virtual ~UserToRoomRelationDao() = default;

    virtual void insertOrReplaceUserToRoomRelation(const UserToRoomRelation &relation) = 0;
    virtual void deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    virtual UserToRoomRelationSet selectUserToRoomRelationsByUserId(qint64 userId) = 0;
    virtual UserToRoomRelationSet selectUserToRoomRelationsByRoomId(qint64 roomId) = 0;
    virtual UserToRoomRelationSet selectUserToRoomRelationsByRoomIds(const QList<qint64> &roomIds) = 0;
    virtual UserToRoomRelationSet selectAllUserToRoomRelations() = 0;
    // The null membership when there is no row.
    virtual UserToRoomRelation selectUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    // The users who share a room with the user, the user included (also when in no room).
    virtual FlatSet<qint64> selectRoomMateUserIdsByUserId(qint64 userId) = 0;
};
