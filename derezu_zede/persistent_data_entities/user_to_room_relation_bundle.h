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

    const UserToRoomRelationSet &all() const { return m_all; }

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
    UserToRoomRelationSet m_all;
    QHash<qint64, UserToRoomRelationSet> m_relationsByUserId;
    QHash<qint64, UserToRoomRelationSet> m_relationsByRoomId;
};
