#pragma once

#include "user_to_room_relation_set.h"

#include <QHash>
#include <QList>
#include <QString>

// Every membership of the server with an index by user and one by room, kept by the membership cache so that it
// answers without the database. Index sets never stay behind empty.
class UserToRoomRelationBundle
{
public:
    UserToRoomRelationBundle() = default;
    explicit UserToRoomRelationBundle(const UserToRoomRelationSet &all);

    // Every membership in one set; after removals it is made again here, once, from the index by user.
    const UserToRoomRelationSet &all() const;
    // The null membership when the pair has none; reads the user's index only.
    UserToRoomRelation find(qint64 userId, qint64 roomId) const;

    // Inserts or replaces the membership of the pair in all three places.
    void insert(const UserToRoomRelation &relation);
    // Removes the membership of the pair; an index set that becomes empty goes with its key.
    void remove(qint64 userId, qint64 roomId);

    UserToRoomRelationSet relationsByUserId(qint64 userId) const;
    UserToRoomRelationSet relationsByRoomId(qint64 roomId) const;
    // The memberships of all the rooms; a room named twice counts once.
    UserToRoomRelationSet relationsByRoomIds(const QList<qint64> &roomIds) const;

    QString toString() const;

private:
    // Taking memberships out of the sorted set of all of them one at a time would move the set's tail each time:
    // deleting a room of n members would move the whole set n times over, all inside one turn of the main
    // thread. A removal therefore only drops that set, and the next reader makes it again in one pass.
    mutable UserToRoomRelationSet m_all;
    mutable bool m_isAllStale = false;
    QHash<qint64, UserToRoomRelationSet> m_relationsByUserId;
    QHash<qint64, UserToRoomRelationSet> m_relationsByRoomId;
};
