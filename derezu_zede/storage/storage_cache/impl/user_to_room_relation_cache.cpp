/*
 * Answers membership queries from a bundle of all relations that bundle() reads from the wrapped
 * dao on first need. Writes go to the dao, then to the bundle, and then empty the room-mate memo
 * before the callback is told the user. The memo is filled per user by
 * selectRoomMateUserIdsByUserId() and derives from the bundle, so clear() drops the two together.
 */
#include "user_to_room_relation_cache.h"

#include "to_string_builder.h"

namespace storage_cache_impl {

UserToRoomRelationCache::UserToRoomRelationCache(UserToRoomRelationDao *wrapped)
    : m_wrapped(wrapped)
{
}

UserToRoomRelationBundle &UserToRoomRelationCache::bundle()
{
    if (!m_bundle)
        m_bundle.emplace(m_wrapped->selectAllUserToRoomRelations());
    return *m_bundle;
}

void UserToRoomRelationCache::insertOrReplaceUserToRoomRelation(const UserToRoomRelation &relation)
{
    m_wrapped->insertOrReplaceUserToRoomRelation(relation);
    bundle().insert(relation);
    // One membership changes the room mates of everybody in that room, not just of this user, so
    // the whole memo goes.
    m_roomMateUserIdsByUserId.clear();
    // Comes last, so a callback that queries this cache gets the new membership.
    if (m_onMembershipChanged)
        m_onMembershipChanged(relation.userId());
}

void UserToRoomRelationCache::deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    m_wrapped->deleteUserToRoomRelationByUserIdAndRoomId(userId, roomId);
    bundle().remove(userId, roomId);
    m_roomMateUserIdsByUserId.clear();
    if (m_onMembershipChanged)
        m_onMembershipChanged(userId);
}

UserToRoomRelationSet UserToRoomRelationCache::selectUserToRoomRelationsByUserId(qint64 userId)
{
    return bundle().relationsByUserId(userId);
}

UserToRoomRelationSet UserToRoomRelationCache::selectUserToRoomRelationsByRoomId(qint64 roomId)
{
    return bundle().relationsByRoomId(roomId);
}

UserToRoomRelationSet UserToRoomRelationCache::selectUserToRoomRelationsByRoomIds(const QList<qint64> &roomIds)
{
    return bundle().relationsByRoomIds(roomIds);
}

UserToRoomRelationSet UserToRoomRelationCache::selectAllUserToRoomRelations()
{
    return bundle().all();
}

UserToRoomRelation UserToRoomRelationCache::selectUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    return bundle().find(userId, roomId);
}

FlatSet<qint64> UserToRoomRelationCache::selectRoomMateUserIdsByUserId(qint64 userId)
{
    const auto memo = m_roomMateUserIdsByUserId.constFind(userId);
    if (memo != m_roomMateUserIdsByUserId.cend())
        return memo.value();

    UserToRoomRelationBundle &relations = bundle();
    const FlatSet<qint64> roomIds = relations.relationsByUserId(userId).roomIds();
    // If user 1 is in rooms 10 and 20, and these hold users 1, 2 and 1, 3, the result is 1, 2, 3,
    // with the user included.
    FlatSet<qint64> roomMates = relations.relationsByRoomIds(roomIds.values()).userIds();
    // As the table answers: a user in no room is still their own room mate.
    if (roomMates.isEmpty())
        roomMates.insert(userId);
    m_roomMateUserIdsByUserId.insert(userId, roomMates);
    return roomMates;
}

void UserToRoomRelationCache::clear()
{
    m_bundle.reset();
    m_roomMateUserIdsByUserId.clear();
}

QString UserToRoomRelationCache::toString() const
{
    ToStringBuilder builder(QStringLiteral("UserToRoomRelationCache"));
    // Before the first load the entry is left out; printing does not trigger a read.
    if (m_bundle)
        builder.add(QStringLiteral("m_bundlePtr->toString()"), m_bundle->toString());
    return builder.toString();
}

} // namespace storage_cache_impl
