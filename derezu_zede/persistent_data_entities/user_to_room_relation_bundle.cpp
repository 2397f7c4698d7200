/*
 * Keeps all memberships reachable by user, by room and as one ordered set. Insertions update both
 * indexes at once and the whole set while it is current. A removal updates the indexes but drops
 * the whole set and marks it stale, and all() rebuilds it from the index by user when next asked.
 * Both indexes must therefore hold the same memberships at all times.
 */
#include "user_to_room_relation_bundle.h"

#include "to_string_builder.h"

#include <algorithm>

namespace {

// Key is the user id or the room id, depending on which index is passed; the pair names the
// membership inside that key's set.
void removeFromIndex(QHash<qint64, UserToRoomRelationSet> &index, qint64 key, qint64 userId, qint64 roomId)
{
    const auto it = index.find(key);
    if (it == index.end())
        return;
    it->remove(userId, roomId);
    if (it->isEmpty())
        index.erase(it);
}

QHash<qint64, UserToRoomRelationSet> toIndex(const QHash<qint64, QList<UserToRoomRelation>> &relationsByKey)
{
    QHash<qint64, UserToRoomRelationSet> index;
    index.reserve(relationsByKey.size());
    for (auto it = relationsByKey.cbegin(); it != relationsByKey.cend(); ++it)
        index.insert(it.key(), UserToRoomRelationSet(it.value()));
    return index;
}

} // namespace

UserToRoomRelationBundle::UserToRoomRelationBundle(const UserToRoomRelationSet &all)
    : m_all(all)
{
    // The set is ordered by user and then room, so every index list comes out in order and its set keeps it.
    QHash<qint64, QList<UserToRoomRelation>> byUserId;
    QHash<qint64, QList<UserToRoomRelation>> byRoomId;
    for (const UserToRoomRelation &relation : m_all) {
        byUserId[relation.userId()].append(relation);
        // Memberships 1:7, 1:8 and 2:7 (user:room) give room 7 the list 1:7, 2:7 and room 8 the
        // list 1:8, each ascending by user.
        byRoomId[relation.roomId()].append(relation);
    }
    m_relationsByUserId = toIndex(byUserId);
    m_relationsByRoomId = toIndex(byRoomId);
}

// Although const, this may write m_all and m_isAllStale, so it counts as a write where threads
// share a bundle. The reference shows the member itself, whose content changes with later
// insertions and removals.
const UserToRoomRelationSet &UserToRoomRelationBundle::all() const
{
    if (!m_isAllStale)
        return m_all;
    // Each user's set is in room order, so the users' sets in user order are the whole set in order already.
    QList<qint64> userIds = m_relationsByUserId.keys();
    // The hash yields its keys in no particular order, so they are sorted before the sets are
    // joined.
    std::sort(userIds.begin(), userIds.end());
    qsizetype count = 0;
    for (const UserToRoomRelationSet &relations : m_relationsByUserId)
        count += relations.size();
    QList<UserToRoomRelation> relations;
    relations.reserve(count);
    for (const qint64 userId : std::as_const(userIds))
        relations.append(m_relationsByUserId.value(userId).relations());
    m_all = UserToRoomRelationSet(relations);
    m_isAllStale = false;
    return m_all;
}

UserToRoomRelation UserToRoomRelationBundle::find(qint64 userId, qint64 roomId) const
{
    const auto it = m_relationsByUserId.constFind(userId);
    return it == m_relationsByUserId.cend() ? UserToRoomRelation() : it->find(userId, roomId);
}

void UserToRoomRelationBundle::insert(const UserToRoomRelation &relation)
{
    // A stale set is left alone: all() will rebuild it from the index by user, which receives the
    // membership just below.
    if (!m_isAllStale)
        m_all.insert(relation);
    m_relationsByUserId[relation.userId()].insert(relation);
    m_relationsByRoomId[relation.roomId()].insert(relation);
}

void UserToRoomRelationBundle::remove(qint64 userId, qint64 roomId)
{
    // Leaving early for an unknown pair spares the whole set from being dropped and rebuilt for
    // nothing.
    if (find(userId, roomId).isNull())
        return;
    // After the first removal the set is already empty, so a run of removals costs only the index
    // updates until all() is called.
    if (!m_isAllStale) {
        m_all = UserToRoomRelationSet();
        m_isAllStale = true;
    }
    removeFromIndex(m_relationsByUserId, userId, userId, roomId);
    removeFromIndex(m_relationsByRoomId, roomId, userId, roomId);
}

UserToRoomRelationSet UserToRoomRelationBundle::relationsByUserId(qint64 userId) const
{
    return m_relationsByUserId.value(userId);
}

UserToRoomRelationSet UserToRoomRelationBundle::relationsByRoomId(qint64 roomId) const
{
    return m_relationsByRoomId.value(roomId);
}

UserToRoomRelationSet UserToRoomRelationBundle::relationsByRoomIds(const QList<qint64> &roomIds) const
{
    // Joined room by room, the list need not be in user order: rooms 7 and 8 may give 2:7 before
    // 1:8. A repeated room adds its memberships again. The set built at the end restores the order
    // and keeps one per pair.
    QList<UserToRoomRelation> relations;
    for (const qint64 roomId : roomIds) {
        const auto it = m_relationsByRoomId.constFind(roomId);
        if (it != m_relationsByRoomId.cend())
            relations.append(it->relations());
    }
    return UserToRoomRelationSet(relations);
}

QString UserToRoomRelationBundle::toString() const
{
    static const QString className = QStringLiteral("UserToRoomRelationBundle");
    ToStringBuilder builder(className);
    // Asking all() for the size rebuilds a stale set, so even writing the text can cost a full
    // pass.
    builder.add(QStringLiteral("m_all.size()"), QString::number(all().size()));
    return builder.toString();
}
