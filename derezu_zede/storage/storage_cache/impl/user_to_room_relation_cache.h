#pragma once

#include "user_to_room_relation_bundle.h"
#include "user_to_room_relation_dao.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace storage_cache_impl {

// All memberships in memory after their first use, indexed by user and by room, and the room mates of every user
// asked about until the next membership change.
class UserToRoomRelationCache : public UserToRoomRelationDao
{
public:
    using MembershipChangedCallback = std::function<void(qint64 userId)>;

    explicit UserToRoomRelationCache(UserToRoomRelationDao *wrapped);

    // Told the user of every membership written or deleted through the cache.
    void setMembershipChangedCallback(MembershipChangedCallback callback) { m_onMembershipChanged = std::move(callback); }

    void insertOrReplaceUserToRoomRelation(const UserToRoomRelation &relation) override;
    void deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    UserToRoomRelationSet selectUserToRoomRelationsByUserId(qint64 userId) override;
    UserToRoomRelationSet selectUserToRoomRelationsByRoomId(qint64 roomId) override;
    UserToRoomRelationSet selectUserToRoomRelationsByRoomIds(const QList<qint64> &roomIds) override;
    UserToRoomRelationSet selectAllUserToRoomRelations() override;
    UserToRoomRelation selectUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    FlatSet<qint64> selectRoomMateUserIdsByUserId(qint64 userId) override;

    void clear();
    QString toString() const;

private:
    UserToRoomRelationBundle &bundle();

    UserToRoomRelationDao *m_wrapped;
    std::optional<UserToRoomRelationBundle> m_bundle;
    QHash<qint64, FlatSet<qint64>> m_roomMateUserIdsByUserId;
    MembershipChangedCallback m_onMembershipChanged;
};

} // namespace storage_cache_impl
