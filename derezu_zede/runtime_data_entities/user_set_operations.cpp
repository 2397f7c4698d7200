/*
 * Implements the search and the two clearing operations on a set of users. The clearing operations
 * edit the list of a working copy in place and assign it back, so the order of the set is kept.
 * Search ranks by match position and writes its result straight to the list, in ranking order.
 */
#include "user_set_operations.h"

#include "flat_set.h"

#include <QDate>

#include <algorithm>
#include <utility>

namespace {

// Rebuilds the user with an empty hash and the other values carried over, timestamps included. A
// null user stays null.
User withoutPasswordHash(const User &user)
{
    if (user.isNull())
        return User();
    return User(user.userId(), user.userName(), QString(), user.status(), user.isAdmin(), user.properties(),
                user.createdUtcMillis(), user.lastModifiedUtcMillis());
}

// Clears the personal fields on a copy of the properties, so whatever is not reset here, such as
// the permissions and account switches, passes through unchanged.
User withoutPersonalDetails(const User &user)
{
    if (user.isNull())
        return User();
    UserProperties properties = user.properties();
    properties.setTitle(QString());
    properties.setFirstName(QString());
    properties.setMiddleName(QString());
    properties.setLastName(QString());
    properties.setNickname(QString());
    properties.setDateOfBirth(QDate());
    properties.setJobTitle(QString());
    properties.setJobDepartment(QString());
    properties.setJobDescription(QString());
    properties.setPhoneNumbers(QStringList());
    properties.setSocialProfileUrls(QStringList());
    properties.setPostalAddresses(QStringList());
    // Clients expect the address list to hold one entry.
    properties.setEmailAddress(QString());
    return User(user.userId(), user.userName(), user.passwordHash(), user.status(), user.isAdmin(), properties,
                user.createdUtcMillis(), user.lastModifiedUtcMillis());
}

} // namespace

void UserSetOperations::clearPasswordHashes(UserSet *users)
{
    // The working copy gives access to the list inside the set; the cast at the end copies back
    // only the UserSet part.
    UserSetOperations editable(*users);
    for (User &user : editable.m_list)
        user = withoutPasswordHash(user);
    *users = static_cast<const UserSet &>(editable);
}

void UserSetOperations::hidePersonalDetails(UserSet *users, const QList<qint64> &exceptUserIds)
{
    // Built once before the loop, it makes repeated ids harmless.
    const FlatSet<qint64> spared(exceptUserIds);
    UserSetOperations editable(*users);
    for (User &user : editable.m_list) {
        if (!spared.contains(user.userId()))
            user = withoutPersonalDetails(user);
    }
    *users = static_cast<const UserSet &>(editable);
}

UserSet UserSetOperations::search(const UserSet &users, const QString &text, int maxCount)
{
    if (maxCount <= 0)
        return UserSet();
    const QString phrase = text.trimmed();
    // An empty phrase would otherwise match at position 0 in each user name and return users up to
    // the limit.
    if (phrase.isEmpty())
        return UserSet();

    // (match position, index in the set): ordering the pairs ranks by position and keeps the set's order among
    // equal positions; users are copied only for the matches returned.
    QList<std::pair<qsizetype, qsizetype>> matches;
    matches.reserve(users.size());
    for (qsizetype index = 0; index < users.size(); ++index) {
        const User &user = users.at(index);
        qsizetype position = user.userName().indexOf(phrase, 0, Qt::CaseInsensitive);
        // A fallback, not a second chance at a better rank: a user name match at 5 counts as 5
        // even if the display name matches at 0.
        if (position < 0)
            position = user.displayName().indexOf(phrase, 0, Qt::CaseInsensitive);
        if (position >= 0)
            matches.append({position, index});
    }

    // Capping the limit at the number of matches keeps the middle iterator below within the list.
    const qsizetype count = std::min<qsizetype>(maxCount, matches.size());
    // Orders just the first count entries. With matches (2,0), (0,1), (0,2) and a limit of 2, it
    // puts (0,1) and (0,2) in front.
    std::partial_sort(matches.begin(), matches.begin() + count, matches.end());

    UserSetOperations result;
    result.m_list.reserve(count);
    // Appending to the list directly keeps the ranking, where building a set from a list of users
    // would reorder them.
    for (qsizetype i = 0; i < count; ++i)
        result.m_list.append(users.at(matches.at(i).second));
    return static_cast<const UserSet &>(result);
}
