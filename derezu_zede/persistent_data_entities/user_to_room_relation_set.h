#pragma once

#include "flat_set.h"
#include "sorted_entity_list.h"
#include "user_to_room_relation.h"

#include <QList>
#include <QMap>
#include <QString>

#include <utility>

namespace entity_set_impl {
struct UserToRoomRelationKeyOf {
    std::pair<qint64, qint64> operator()(const UserToRoomRelation &relation) const
    {
        return {relation.userId(), relation.roomId()};
    }
};
} // namespace entity_set_impl

// Memberships ascending by user id and, within one user, by room id; one per pair.
class UserToRoomRelationSet : public SortedEntityList<UserToRoomRelation, entity_set_impl::UserToRoomRelationKeyOf>
{
public:
    UserToRoomRelationSet() = default;
    explicit UserToRoomRelationSet(const QList<UserToRoomRelation> &relations)
        : SortedEntityList(relations)
    {
    }

    const QList<UserToRoomRelation> &relations() const { return m_list; }

    // The null membership when absent.
    UserToRoomRelation find(qint64 userId, qint64 roomId) const;
    void remove(qint64 userId, qint64 roomId);
    FlatSet<qint64> userIds() const;
    FlatSet<qint64> roomIds() const;
    // For every room, the user ids of its members.
    QMap<qint64, FlatSet<qint64>> userIdsByRoomId() const;

    // "UserToRoomRelationSet[1:7:<properties>, ...]".
    QString toString() const;
};
