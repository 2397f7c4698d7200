#pragma once

// Memberships of users in rooms, with each member's flags and personal room permissions. Every change is
// announced; a deletion names the users who must hear of it.

#include "engine_result.h"
#include "flat_set.h"
#include "user_to_room_relation.h"
#include "user_to_room_relation_set.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class UserToRoomRelationEngine : public QObject
{
public:
    explicit UserToRoomRelationEngine(QObject *parent)
        : QObject(parent)
    {
    }

    // Refused when the membership exists. The user and the room must exist: the caller checks them.
    virtual EngineResult<void> createUserToRoomRelation(const UserToRoomRelation &relation) = 0;
    // Replaces the stored membership whole; refused when it does not exist.
    virtual EngineResult<void> updateUserToRoomRelation(const UserToRoomRelation &relation) = 0;
    // What a caller changes in a stored membership: the new properties made from the stored membership, or
    // nothing to leave it as it is.
    using UserToRoomRelationChange =
        std::function<std::optional<UserToRoomRelationProperties>(const UserToRoomRelation &stored)>;
    // Reads the membership, hands it to the change and stores the properties the change made as
    // updateUserToRoomRelation does; one read serves both. Refused with UserToRoomRelationNotFound, before the
    // change is called, when the membership does not exist.
    virtual EngineResult<void> changeUserToRoomRelation(qint64 userId, qint64 roomId,
                                                        const UserToRoomRelationChange &change) = 0;
    // One announcement per membership, each naming the user's room mates as they were before.
    virtual void deleteUserToRoomRelationsByUserId(qint64 userId) = 0;
    // One announcement per membership, each naming only the member who left: the room's deletion, the one
    // caller, names the whole former membership once.
    virtual void deleteUserToRoomRelationsByRoomId(qint64 roomId) = 0;
    // Refused when the membership does not exist; announced to the user's room mates of every room.
    virtual EngineResult<void> deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    // Ascending.
    virtual QList<qint64> roomIdsByUserId(qint64 userId) = 0;
    virtual FlatSet<qint64> userIdsByRoomId(qint64 roomId) = 0;
    // Everybody who shares a room with the user, the user included; empty for a user in no room.
    virtual FlatSet<qint64> roomMateUserIdsByUserId(qint64 userId) = 0;
    // The null membership when absent.
    virtual UserToRoomRelation userToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    virtual UserToRoomRelationSet userToRoomRelationsByRoomIds(const QList<qint64> &roomIds) = 0;
    virtual UserToRoomRelationSet userToRoomRelationsByUserId(qint64 userId) = 0;
    virtual UserToRoomRelationSet userToRoomRelationsByRoomId(qint64 roomId) = 0;
    virtual FlatSet<qint64> moderatorUserIdsByRoomId(qint64 roomId) = 0;
    virtual UserToRoomRelationSet allUserToRoomRelations() = 0;
};
