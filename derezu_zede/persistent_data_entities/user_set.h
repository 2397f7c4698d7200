#pragma once

#include "flat_set.h"
#include "sorted_entity_list.h"
#include "user.h"

#include <QList>
#include <QString>

namespace entity_set_impl {
struct UserIdOf {
    qint64 operator()(const User &user) const { return user.userId(); }
};
} // namespace entity_set_impl

// Users ascending by user id, one per id.
class UserSet : public SortedEntityList<User, entity_set_impl::UserIdOf>
{
public:
    UserSet() = default;
    explicit UserSet(const QList<User> &users)
        : SortedEntityList(users)
    {
    }

    const QList<User> &users() const { return m_list; }

    // The null user when absent.
    User findByUserId(qint64 userId) const;
    void removeByUserId(qint64 userId);
    FlatSet<qint64> userIds() const;
    UserSet filteredByIsAdmin(bool isAdmin) const;
    // The users whose id occurs in userIds; order and repetitions of userIds do not matter.
    UserSet filteredByUserIds(const QList<qint64> &userIds) const;

    // "UserSet[1, 2]": the ids only.
    QString toString() const;
};
