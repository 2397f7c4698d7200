#pragma once

// Operations on a UserSet that prepare users for sending to a client: clearing the password hashes, hiding the
// personal details of others, and the user search. The changing operations work on the set's own list: a set
// that shares its list with copies (the engine's cached users among them) detaches first, so the copies keep
// their hashes and details.

#include "user_set.h"

#include <QList>
#include <QString>

class UserSetOperations : private UserSet
{
public:
    // Every user keeps all fields but the password hash, which becomes empty; null users become default users.
    static void clearPasswordHashes(UserSet *users);

    // Every user but those in exceptUserIds loses its personal profile fields (names, title, birth date, job,
    // phone numbers, profile links, postal addresses) and keeps one empty e-mail address; the personal global
    // permissions and the account flags stay. Null users become default users; no user is dropped.
    static void hidePersonalDetails(UserSet *users, const QList<qint64> &exceptUserIds);

    // At most maxCount users whose user name, or else display name, holds the trimmed text (case-insensitive),
    // nearest match first; equal positions keep the set's order. The result is in ranking order, not id order:
    // it is only a list of users to send. An empty or blank text or a maxCount of 0 or less finds nobody.
    static UserSet search(const UserSet &users, const QString &text, int maxCount);

private:
    UserSetOperations() = default;
    explicit UserSetOperations(const UserSet &users)
        : UserSet(users)
    {
    }
};
