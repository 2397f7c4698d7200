/*
 * Serves user lookups from one in-memory copy of the table and sends each user write to the
 * wrapped UserDao before repeating it on the copy. A query reaches the copy through users(), which
 * loads it when absent, and is then answered by id, by name or by e-mail key. Both indexes hold
 * only ids, so a hit is resolved in m_userSet, and insert and removal have to keep all three in
 * step. Calls about password stamps, token minters and the next id go straight to the wrapped dao.
 */
#include "user_cache.h"

#include <algorithm>

namespace storage_cache_impl {

User UserCollection::findByUserName(const QString &userName) const
{
    const auto it = m_userIdByUserName.constFind(userName);
    if (it == m_userIdByUserName.cend())
        return User();
    return findByUserId(it.value());
}

User UserCollection::findByEmailAddressKey(const QString &emailAddressKey) const
{
    if (emailAddressKey.isEmpty())
        return User();
    // -1 means nothing found yet, so this counts on ids not being negative.
    qint64 lowest = -1;
    // QMultiHash keeps equal keys next to each other but in no useful order, so every value is
    // compared: 7, 3, 5 gives 3.
    for (auto it = m_userIdsByEmailAddressKey.constFind(emailAddressKey);
         it != m_userIdsByEmailAddressKey.cend() && it.key() == emailAddressKey; ++it) {
        if (lowest < 0 || it.value() < lowest)
            lowest = it.value();
    }
    return lowest < 0 ? User() : findByUserId(lowest);
}

UserCollection::UserCollection(const QList<User> &users)
    : m_userSet(users)
{
    m_userIdByUserName.reserve(m_userSet.size());
    // Walks m_userSet and not the argument, so a user dropped there for a duplicate id does not
    // get into an index.
    for (const User &user : m_userSet) {
        m_userIdByUserName.insert(user.userName(), user.userId());
        const QString emailAddressKey = UserDao::emailAddressKey(user.properties().emailAddress());
        if (!emailAddressKey.isEmpty())
            m_userIdsByEmailAddressKey.insert(emailAddressKey, user.userId());
    }
}

void UserCollection::insert(const User &user)
{
    // The stored user is needed to find the old index entries, because a changed name or address
    // leaves them under keys the new user no longer has.
    const User earlier = m_userSet.findByUserId(user.userId());
    if (!earlier.isNull()) {
        const auto it = m_userIdByUserName.constFind(earlier.userName());
        // The name may have passed to another user: if id 1 was ann and id 2 was then stored as
        // ann, the entry reads 2 and must survive a change of id 1.
        if (it != m_userIdByUserName.cend() && it.value() == user.userId())
            m_userIdByUserName.erase(it);
        m_userIdsByEmailAddressKey.remove(UserDao::emailAddressKey(earlier.properties().emailAddress()), user.userId());
    }
    m_userSet.insert(user);
    m_userIdByUserName.insert(user.userName(), user.userId());
    const QString emailAddressKey = UserDao::emailAddressKey(user.properties().emailAddress());
    if (!emailAddressKey.isEmpty())
        m_userIdsByEmailAddressKey.insert(emailAddressKey, user.userId());
}

void UserCollection::removeByUserId(qint64 userId)
{
    const User user = m_userSet.findByUserId(userId);
    if (user.isNull())
        return;
    m_userSet.removeByUserId(userId);
    m_userIdsByEmailAddressKey.remove(UserDao::emailAddressKey(user.properties().emailAddress()), userId);
    const auto it = m_userIdByUserName.constFind(user.userName());
    if (it != m_userIdByUserName.cend() && it.value() == userId)
        m_userIdByUserName.erase(it);
}

UserCache::UserCache(UserDao *wrapped)
    : m_wrapped(wrapped)
{
}

UserCollection &UserCache::users()
{
    if (!m_userCollection) {
        // Installed only once the table has been read, so a failed read is tried again next time.
        m_userCollection = UserCollection(m_wrapped->selectAllUsers());
    }
    return *m_userCollection;
}

qint64 UserCache::nextUserId()
{
    return m_wrapped->nextUserId();
}

void UserCache::insertOrReplaceUser(const User &user)
{
    // A refused write (a name another user holds) throws here and leaves the copy untouched.
    m_wrapped->insertOrReplaceUser(user);
    // When this call is the one that loads the copy, the row just written is already in it and
    // insert() merely replaces it.
    users().insert(user);
}

void UserCache::deleteUserByUserId(qint64 userId)
{
    m_wrapped->deleteUserByUserId(userId);
    // After a first load here the user is already absent, and removeByUserId() returns at its null
    // check.
    users().removeByUserId(userId);
}

User UserCache::selectUserByUserId(qint64 userId)
{
    return users().findByUserId(userId);
}

QList<User> UserCache::selectUsersByUserIds(const FlatSet<qint64> &userIds)
{
    // Both lists ascend: each id is searched for past the last one found, and the search ends with the last user,
    // so ids beyond every user cost nothing however many a request names.
    const QList<User> &all = users().userSet().users();
    QList<User> found;
    auto user = all.cbegin();
    for (const qint64 userId : userIds) {
        user = std::lower_bound(user, all.cend(), userId,
                                [](const User &candidate, qint64 id) { return candidate.userId() < id; });
        if (user == all.cend())
            break;
        // lower_bound gives the first user whose id is not smaller, which may be a later one: with
        // users 1, 4, 7 and ids 4, 5, 9, the search for 5 stops at 7 and adds nothing, and 9 ends
        // the loop.
        if (user->userId() == userId)
            found.append(*user);
    }
    return found;
}

User UserCache::selectUserByUserName(const QString &userName)
{
    return users().findByUserName(userName);
}

User UserCache::selectUserByEmailAddress(const QString &emailAddress)
{
    return users().findByEmailAddressKey(UserDao::emailAddressKey(emailAddress));
}

QList<User> UserCache::selectAllUsers()
{
    return users().users();
}

QList<User> UserCache::selectUsersByIsAdmin(bool isAdmin)
{
    return users().userSet().filteredByIsAdmin(isAdmin).users();
}

QString UserCache::selectDirectoryPasswordStamp(qint64 userId)
{
    return m_wrapped->selectDirectoryPasswordStamp(userId);
}

void UserCache::insertOrReplaceDirectoryPasswordStamp(qint64 userId, const QString &stamp)
{
    m_wrapped->insertOrReplaceDirectoryPasswordStamp(userId, stamp);
}

void UserCache::insertOrReplaceWebApiAccessTokenMinter(qint64 userId, const QByteArray &tokenHash, qint64 minterUserId)
{
    m_wrapped->insertOrReplaceWebApiAccessTokenMinter(userId, tokenHash, minterUserId);
}

void UserCache::deleteWebApiAccessTokenMinter(qint64 userId)
{
    m_wrapped->deleteWebApiAccessTokenMinter(userId);
}

QList<UserDao::MintedWebApiAccessToken> UserCache::selectWebApiAccessTokensMintedBy(qint64 minterUserId)
{
    return m_wrapped->selectWebApiAccessTokensMintedBy(minterUserId);
}

// Reads the optional directly instead of through users(), so it loads nothing; 0 means either no
// copy or an empty one.
QString UserCache::toString() const
{
    return QStringLiteral("UserCache[") + QString::number(m_userCollection ? m_userCollection->size() : 0)
        + QLatin1Char(']');
}

} // namespace storage_cache_impl
