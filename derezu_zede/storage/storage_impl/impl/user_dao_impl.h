/*
 * Declares a UserDao that does its work through a DaoContext. Besides the user rows it covers
 * directory password stamps and the hashed web API access tokens with the user who minted them.
 * The context is kept as a raw pointer and no destructor here frees it, so it has to outlive this
 * object.
 */
#pragma once

#include "user_dao.h"

class SQLiteStatementCursor;

namespace storage_impl {

class DaoContext;

class UserDaoImpl : public UserDao
{
public:
    explicit UserDaoImpl(DaoContext *context);

    qint64 nextUserId() override;
    void insertOrReplaceUser(const User &user) override;
    void deleteUserByUserId(qint64 userId) override;
    User selectUserByUserId(qint64 userId) override;
    User selectUserByUserName(const QString &userName) override;
    User selectUserByEmailAddress(const QString &emailAddress) override;
    QList<User> selectAllUsers() override;
    QList<User> selectUsersByIsAdmin(bool isAdmin) override;
    QString selectDirectoryPasswordStamp(qint64 userId) override;
    void insertOrReplaceDirectoryPasswordStamp(qint64 userId, const QString &stamp) override;
    void insertOrReplaceWebApiAccessTokenMinter(qint64 userId, const QByteArray &tokenHash,
                                                qint64 minterUserId) override;
    void deleteWebApiAccessTokenMinter(qint64 userId) override;
    QList<MintedWebApiAccessToken> selectWebApiAccessTokensMintedBy(qint64 minterUserId) override;

private:
    static User fromRow(SQLiteStatementCursor &cursor);
    // Takes the SQL text and no values, so a query with placeholders cannot get them through this
    // helper.
    QList<User> selectUsers(const char *sql);

    DaoContext *m_context;
};

} // namespace storage_impl
