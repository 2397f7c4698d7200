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

    // Preparing users for a client. The changing operations work on the set's own list: a set that shares its
    // list with copies (the engine's cached users among them) detaches first, so the copies keep their data.

    // Every user keeps all fields but the password hash, which becomes empty; null users become default users.
    void clearPasswordHashes();
    // Every user but those in exceptUserIds loses its personal profile fields (names, title, birth date, job,
    // phone numbers, profile links, postal addresses) and keeps one empty e-mail address; the personal global
    // permissions and the account flags stay. Null users become default users; no user is dropped.
    void hidePersonalDetails(const QList<qint64> &exceptUserIds);
    // At most maxCount users whose user name, or else display name, holds the trimmed text (case-insensitive),
    // nearest match first; equal positions keep the set's order. The result is in ranking order, not id order:
    // it is only a list of users to send. An empty or blank text or a maxCount of 0 or less finds nobody.
    UserSet search(const QString &text, int maxCount) const;

    // "UserSet[1, 2]": the ids only.
    QString toString() const;
};
