#pragma once

// User accounts: lookups by id, name, e-mail address, room and id set; creation, update and deletion; and the
// users who must hear of a change to a user. Deleting a user removes everything the user owns in one cascade.
//
// The password hash field holds what PasswordStore (engine_toolkit) makes of the client's hash; the engine
// stores it as given.

#include "engine_result.h"
#include "flat_set.h"
#include "user.h"
#include "user_set.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class UserEngine : public QObject
{
public:
    explicit UserEngine(QObject *parent)
        : QObject(parent)
    {
    }

    // A new id from the storage's counter; each call consumes one.
    virtual qint64 nextUserId() = 0;
    // Stores the user as given. Refused (nothing written) when the id exists or another user holds the name.
    virtual EngineResult<void> createUser(const User &user) = 0;
    // Replaces the stored user. Refused when the id is unknown or another user holds the name. A user stored
    // with status DeletionInProgress is deleted a second after that is committed, if still in that status then.
    virtual EngineResult<void> updateUser(const User &user) = 0;
    // What a caller changes in a stored user: the new user made from the stored one (same id), or nothing to
    // leave the stored user as it is.
    using UserChange = std::function<std::optional<User>(const User &stored)>;
    // Reads the user, hands it to the change and stores what the change made as updateUser does, with its
    // refusals and announcements; one read serves both. Refused with UserNotFound, before the change is called,
    // when the user is missing.
    virtual EngineResult<void> changeUser(qint64 userId, const UserChange &change) = 0;
    // What the directory last told of the password of a user who came from it, as the directory synchronisation
    // reads it from the user's entry. A stamp that differs from the stored one means the directory changed the
    // password (or disabled the account): the user's sessions, their stored snapshots and the user's web API token
    // end in the same writes, as with a new local password. The first stamp stored for a user ends nothing, so a
    // start or a new directory user ends no one, unless it tells that the directory has disabled the account: what
    // such an account kept from before (an upgrade, a run of no stamps) ends then. An empty stamp (the directory
    // told nothing) is neither stored nor compared. Refused with UserNotFound when the user is missing.
    virtual EngineResult<void> setDirectoryPasswordStamp(qint64 userId, const QString &stamp, bool isDisabled) = 0;
    // Records who renewed the web API token of that hash for the user. A token renewed for a user by another user
    // ends, in the writes that take that other user's right to renew tokens for others (the administrator role,
    // an active account, the account itself); a token a user renewed for himself is left to his own changes.
    virtual void setWebApiAccessTokenMinter(qint64 userId, const QByteArray &tokenHash, qint64 minterUserId) = 0;
    // Deletes the user with the attachments, transfer tasks and messages of the user's messages (and the other
    // users' discussion replies under them), the user's private rooms, memberships and picture.
    virtual void deleteUserByUserId(qint64 userId) = 0;

    // Ascending by id.
    virtual UserSet allUsers() = 0;
    // The null user when absent.
    virtual User userByUserId(qint64 userId) = 0;
    // Compared exactly; the null user when absent.
    virtual User userByUserName(const QString &userName) = 0;
    // The lowest-id user whose first e-mail address equals the argument, letter case aside. The null user for an
    // empty or blank argument or when nobody matches.
    virtual User userByEmailAddress(const QString &emailAddress) = 0;
    // Ids without a user are skipped.
    virtual UserSet usersByUserIds(const FlatSet<qint64> &userIds) = 0;
    // The users with a membership in the room.
    virtual UserSet usersByRoomId(qint64 roomId) = 0;
    virtual FlatSet<qint64> userIdsByRoomId(qint64 roomId) = 0;
    // Every administrator and everyone who shares a room with the user (the user too when in any room);
    // ascending, each once.
    virtual QList<qint64> userIdsToNotifyByUserId(qint64 userId) = 0;
};
