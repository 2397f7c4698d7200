#pragma once

#include "flat_set.h"
#include "user.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The USER table: user accounts. Beside it two tables of what a user's credentials came from, which the USER row
// and the stored tokens do not hold: DIRECTORY_PASSWORD_STAMP and WEB_API_ACCESS_TOKEN_MINTER. Their rows go with
// their user's row.
class UserDao
{
public:
    virtual ~UserDao() = default;

    // A web API token that another user renewed for its user: its user and hash, which tell it apart from a later
    // token of the same user.
    struct MintedWebApiAccessToken {
        qint64 userId = -1;
        QByteArray tokenHash;
    };

    virtual qint64 nextUserId() = 0;
    // Inserts the user, or updates the row with the user's id. A user name that another row holds is a
    // constraint error (DataLayerException); no other row is ever removed.
    virtual void insertOrReplaceUser(const User &user) = 0;
    virtual void deleteUserByUserId(qint64 userId) = 0;
    // The null user when there is no row.
    virtual User selectUserByUserId(qint64 userId) = 0;
    // The users of these ids that have a row, ascending by user id. One look-up per id unless the table's keeper
    // does better.
    virtual QList<User> selectUsersByUserIds(const FlatSet<qint64> &userIds)
    {
        QList<User> users;
        for (const qint64 userId : userIds) {
            User user = selectUserByUserId(userId);
            if (!user.isNull())
                users.append(std::move(user));
        }
        return users;
    }
    // Compared byte for byte: letter case matters.
    virtual User selectUserByUserName(const QString &userName) = 0;
    // The user with the lowest id whose first e-mail address equals the argument, letter case aside (both
    // lower-cased with QString::toLower). The null user for an empty or blank argument or when nobody matches.
    virtual User selectUserByEmailAddress(const QString &emailAddress) = 0;

    // The form in which e-mail addresses are compared: lower case, not trimmed. Empty for an empty or blank
    // address, which matches nobody.
    static QString emailAddressKey(const QString &emailAddress)
    {
        return emailAddress.trimmed().isEmpty() ? QString() : emailAddress.toLower();
    }
    // Ascending by user id.
    virtual QList<User> selectAllUsers() = 0;
    virtual QList<User> selectUsersByIsAdmin(bool isAdmin) = 0;

    // What the directory last told of the user's password (DIRECTORY_PASSWORD_STAMP); empty when it never told.
    virtual QString selectDirectoryPasswordStamp(qint64 userId) = 0;
    virtual void insertOrReplaceDirectoryPasswordStamp(qint64 userId, const QString &stamp) = 0;

    // Who renewed the user's web API token when it was not the user (WEB_API_ACCESS_TOKEN_MINTER): one row per
    // user, for the token of that hash.
    virtual void insertOrReplaceWebApiAccessTokenMinter(qint64 userId, const QByteArray &tokenHash,
                                                        qint64 minterUserId) = 0;
    virtual void deleteWebApiAccessTokenMinter(qint64 userId) = 0;
    // Ascending by user id.
    virtual QList<MintedWebApiAccessToken> selectWebApiAccessTokensMintedBy(qint64 minterUserId) = 0;
};
