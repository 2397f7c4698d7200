/*
 * Keeps the memberships of users in rooms, with their properties, and announces each one that is
 * created, updated or deleted. Writes asked for by user and room first check what is stored and
 * return a refusal, with nothing changed or announced, when it does not fit. Otherwise the row is
 * written and then the event is emitted, so handlers that read back see the new state. Deletion
 * events also carry the users to tell, because these can no longer be worked out from the table
 * afterwards. The read methods pass on what the DAO selects, some of them reduced to ids.
 */
#include "user_to_room_relation_engine_impl.h"

#include "engine.h"
#include "engine_text.h"
#include "room_dao.h"
#include "room_engine_events.h"
#include "storage.h"
#include "user_dao.h"
#include "user_to_room_relation_dao.h"

#include <QDebug>

namespace engine_impl {

UserToRoomRelationEngineImpl::UserToRoomRelationEngineImpl(Storage *storage, Engine *engine)
    : UserToRoomRelationEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

// Refuses in a fixed order: a relation that exists, then an unknown user, then an unknown room.
EngineResult<void> UserToRoomRelationEngineImpl::createUserToRoomRelation(const UserToRoomRelation &relation)
{
    UserToRoomRelationDao *dao = m_storage->userToRoomRelationDao();
    if (!dao->selectUserToRoomRelationByUserIdAndRoomId(relation.userId(), relation.roomId()).isNull())
        return TESMAR_ENGINE_REFUSAL(AlreadyExists, relation.roomId(), "UserToRoomRelation already exists");
    // The table's foreign keys would refuse these with an exception; a client's stale id is refused here.
    if (m_storage->userDao()->selectUserByUserId(relation.userId()).isNull())
        return TESMAR_ENGINE_REFUSAL(UserNotFound, relation.userId(), EngineText::userNotFound(relation.userId()));
    if (m_storage->roomDao()->selectRoomByRoomId(relation.roomId()).isNull())
        return TESMAR_ENGINE_REFUSAL(RoomNotFound, relation.roomId(), EngineText::roomNotFound(relation.roomId()));
    // This call would also overwrite, so it is the first check above that keeps a create from
    // replacing the properties of an existing member.
    dao->insertOrReplaceUserToRoomRelation(relation);

    const UserToRoomRelationCreatedEngineEvent event(relation.userId(), relation.roomId());
    emit engineEvent(event);
    return {};
}

EngineResult<void> UserToRoomRelationEngineImpl::updateUserToRoomRelation(const UserToRoomRelation &relation)
{
    UserToRoomRelationDao *dao = m_storage->userToRoomRelationDao();
    // Without this check the store below would insert the missing row, and an update would make
    // the user a member.
    if (dao->selectUserToRoomRelationByUserIdAndRoomId(relation.userId(), relation.roomId()).isNull()) {
        return TESMAR_ENGINE_REFUSAL(UserToRoomRelationNotFound, relation.roomId(),
                                     EngineText::userToRoomRelationNotFound(relation.userId(), relation.roomId()));
    }
    storeUpdatedUserToRoomRelation(relation);
    return {};
}

// Lets the caller derive the new properties from the stored ones: change is called once with the
// stored relation, and not at all when there is none.
EngineResult<void> UserToRoomRelationEngineImpl::changeUserToRoomRelation(qint64 userId, qint64 roomId,
                                                                          const UserToRoomRelationChange &change)
{
    const UserToRoomRelation stored =
        m_storage->userToRoomRelationDao()->selectUserToRoomRelationByUserIdAndRoomId(userId, roomId);
    if (stored.isNull()) {
        return TESMAR_ENGINE_REFUSAL(UserToRoomRelationNotFound, roomId,
                                     EngineText::userToRoomRelationNotFound(userId, roomId));
    }
    const std::optional<UserToRoomRelationProperties> properties = change(stored);
    // No properties means that nothing is to change: this is a success, without a write or an
    // event.
    if (!properties)
        return {};
    // The ids come from the arguments, so change can alter the properties but cannot move the
    // relation to another user or room.
    storeUpdatedUserToRoomRelation(UserToRoomRelation(userId, roomId, *properties));
    return {};
}

// Callers must have made sure that the relation exists: the DAO call inserts a missing one just as
// readily, and it would then be announced as an update.
void UserToRoomRelationEngineImpl::storeUpdatedUserToRoomRelation(const UserToRoomRelation &relation)
{
    m_storage->userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(relation);

    const UserToRoomRelationUpdatedEngineEvent event(relation.userId(), relation.roomId());
    emit engineEvent(event);
}

// Takes the user out of all their rooms, with one event for each. A user in no room causes no
// event and no error.
void UserToRoomRelationEngineImpl::deleteUserToRoomRelationsByUserId(qint64 userId)
{
    // The room mates as they were: once the memberships are gone the user has none left to tell.
    const QList<qint64> usersToNotify = m_engine->userToRoomRelationEngine()->roomMateUserIdsByUserId(userId).values();
    UserToRoomRelationDao *dao = m_storage->userToRoomRelationDao();
    // Read in full before the loop, which deletes the very rows it goes through.
    const UserToRoomRelationSet relations = dao->selectUserToRoomRelationsByUserId(userId);
    for (const UserToRoomRelation &relation : relations.relations()) {
        dao->deleteUserToRoomRelationByUserIdAndRoomId(userId, relation.roomId());

        // The same list goes with each event. For a user in rooms 1 and 2, the mates from room 2
        // are also told of the departure from room 1, and the mates from room 1 of that from room
        // 2.
        const UserToRoomRelationDeletedEngineEvent event(userId, relation.roomId(), usersToNotify);
        emit engineEvent(event);
    }
}

// Empties the room member by member, with an event after each deletion; a room without members
// causes none.
void UserToRoomRelationEngineImpl::deleteUserToRoomRelationsByRoomId(qint64 roomId)
{
    UserToRoomRelationDao *dao = m_storage->userToRoomRelationDao();
    const UserToRoomRelationSet relations = dao->selectUserToRoomRelationsByRoomId(roomId);
    // Only the room goes away here, and its own deletion event names every member it had: each departure names
    // just the member who left. Naming all members in each would make a room of n members cost n * n
    // notifications in one turn of the main thread, for the same members being told once.
    for (const UserToRoomRelation &relation : relations.relations()) {
        dao->deleteUserToRoomRelationByUserIdAndRoomId(relation.userId(), roomId);

        const UserToRoomRelationDeletedEngineEvent event(relation.userId(), roomId, {relation.userId()});
        emit engineEvent(event);
    }
}

// Takes the user out of a single room. Unlike the two bulk deletions above, it refuses when there
// is no such relation.
EngineResult<void> UserToRoomRelationEngineImpl::deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    UserToRoomRelationDao *dao = m_storage->userToRoomRelationDao();
    if (dao->selectUserToRoomRelationByUserIdAndRoomId(userId, roomId).isNull()) {
        return TESMAR_ENGINE_REFUSAL(UserToRoomRelationNotFound, roomId,
                                     EngineText::userToRoomRelationNotFound(userId, roomId));
    }
    // The mates of every room of the user, not only of this one: their lists of the user's rooms change too.
    const QList<qint64> usersToNotify = m_engine->userToRoomRelationEngine()->roomMateUserIdsByUserId(userId).values();
    // Comes after the mates are collected: those who share only this room with the user could not
    // be found once the row is gone.
    dao->deleteUserToRoomRelationByUserIdAndRoomId(userId, roomId);

    const UserToRoomRelationDeletedEngineEvent event(userId, roomId, usersToNotify);
    emit engineEvent(event);
    return {};
}

QList<qint64> UserToRoomRelationEngineImpl::roomIdsByUserId(qint64 userId)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByUserId(userId).roomIds().values();
}

FlatSet<qint64> UserToRoomRelationEngineImpl::userIdsByRoomId(qint64 roomId)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds();
}

// The set of users to tell when something about this user's memberships changes.
FlatSet<qint64> UserToRoomRelationEngineImpl::roomMateUserIdsByUserId(qint64 userId)
{
    UserToRoomRelationDao *dao = m_storage->userToRoomRelationDao();
    const FlatSet<qint64> roomMates = dao->selectRoomMateUserIdsByUserId(userId);
    // The table names a user in no room as their own room mate; such a user has nobody to tell.
    if (roomMates.size() == 1 && dao->selectUserToRoomRelationsByUserId(userId).isEmpty())
        return FlatSet<qint64>();
    return roomMates;
}

UserToRoomRelation UserToRoomRelationEngineImpl::userToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationByUserIdAndRoomId(userId, roomId);
}

UserToRoomRelationSet UserToRoomRelationEngineImpl::userToRoomRelationsByRoomIds(const QList<qint64> &roomIds)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomIds(roomIds);
}

UserToRoomRelationSet UserToRoomRelationEngineImpl::userToRoomRelationsByUserId(qint64 userId)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByUserId(userId);
}

UserToRoomRelationSet UserToRoomRelationEngineImpl::userToRoomRelationsByRoomId(qint64 roomId)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId);
}

// Reads all members of the room and filters them here by their properties. The set is empty both
// for a room without moderators and for one without members.
FlatSet<qint64> UserToRoomRelationEngineImpl::moderatorUserIdsByRoomId(qint64 roomId)
{
    QList<qint64> moderatorUserIds;
    const UserToRoomRelationSet relations = userToRoomRelationsByRoomId(roomId);
    for (const UserToRoomRelation &relation : relations.relations()) {
        if (relation.properties().isModerator())
            moderatorUserIds.append(relation.userId());
    }
    // Gathered in a list first, so the set is built once from all the ids.
    return FlatSet<qint64>(moderatorUserIds);
}

UserToRoomRelationSet UserToRoomRelationEngineImpl::allUserToRoomRelations()
{
    return m_storage->userToRoomRelationDao()->selectAllUserToRoomRelations();
}

} // namespace engine_impl
