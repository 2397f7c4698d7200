#pragma once

#include "user_dao.h"
#include "user_set.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace storage_cache_impl {

// All users by id, with an index from the exact user name to the id and one from the first e-mail address
// (UserDao::emailAddressKey) to the ids that have it.
class UserCollection
{
public:
    UserCollection() = default;
    // The users of a whole table at once: one sort (none for users already ascending by id) instead of a
    // sorted insert each. Of users with the same id, the first is kept.
    explicit UserCollection(const QList<User> &users);

    User findByUserId(qint64 userId) const { return m_userSet.findByUserId(userId); }
    User findByUserName(const QString &userName) const;
    // The lowest id among the users with that first address; the null user for an empty key.
    User findByEmailAddressKey(const QString &emailAddressKey) const;
    // Inserts or replaces the user; a changed name leaves the index under the old one.
    void insert(const User &user);
    void removeByUserId(qint64 userId);
    const QList<User> &users() const { return m_userSet.users(); }
    const UserSet &userSet() const { return m_userSet; }
    qsizetype size() const { return m_userSet.size(); }

private:
    UserSet m_userSet;
    QHash<QString, qint64> m_userIdByUserName;
    // Few users share an address, so a multi-hash and a minimum over its values is enough.
    QMultiHash<QString, qint64> m_userIdsByEmailAddressKey;
};

// The whole USER table in memory after its first use; writes reach the database first.
class UserCache : public UserDao
{
public:
    explicit UserCache(UserDao *wrapped);

    qint64 nextUserId() override;
    void insertOrReplaceUser(const User &user) override;
    void deleteUserByUserId(qint64 userId) override;
    User selectUserByUserId(qint64 userId) override;
    QList<User> selectUsersByUserIds(const FlatSet<qint64> &userIds) override;
    User selectUserByUserName(const QString &userName) override;
    User selectUserByEmailAddress(const QString &emailAddress) override;
    QList<User> selectAllUsers() override;
    QList<User> selectUsersByIsAdmin(bool isAdmin) override;
    // The tables beside USER are read only where credentials end: they pass through.
    QString selectDirectoryPasswordStamp(qint64 userId) override;
    void insertOrReplaceDirectoryPasswordStamp(qint64 userId, const QString &stamp) override;
    void insertOrReplaceWebApiAccessTokenMinter(qint64 userId, const QByteArray &tokenHash,
                                                qint64 minterUserId) override;
    void deleteWebApiAccessTokenMinter(qint64 userId) override;
    QList<MintedWebApiAccessToken> selectWebApiAccessTokensMintedBy(qint64 minterUserId) override;

    void clear() { m_userCollection.reset(); }
    QString toString() const;

private:
    UserCollection &users();

    UserDao *m_wrapped;
    std::optional<UserCollection> m_userCollection;
};

} // namespace storage_cache_impl
