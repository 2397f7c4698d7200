#pragma once

#include "user_engine.h"

class Engine;
class EngineEvent;
class Storage;

namespace engine_impl {

class UserEngineImpl : public UserEngine
{
    Q_OBJECT

public:
    // engine: the facade, which is also the parent. Outside a GUI tool, users that a previous run left in
    // DeletionInProgress are deleted at the first turn of the event loop.
    UserEngineImpl(Storage *storage, Engine *engine);

    qint64 nextUserId() override;
    EngineResult<void> createUser(const User &user) override;
    EngineResult<void> updateUser(const User &user) override;
    EngineResult<void> changeUser(qint64 userId, const UserChange &change) override;
    EngineResult<void> setDirectoryPasswordStamp(qint64 userId, const QString &stamp, bool isDisabled) override;
    void setWebApiAccessTokenMinter(qint64 userId, const QByteArray &tokenHash, qint64 minterUserId) override;
    void deleteUserByUserId(qint64 userId) override;

    UserSet allUsers() override;
    User userByUserId(qint64 userId) override;
    User userByUserName(const QString &userName) override;
    User userByEmailAddress(const QString &emailAddress) override;
    UserSet usersByUserIds(const FlatSet<qint64> &userIds) override;
    UserSet usersByRoomId(qint64 roomId) override;
    FlatSet<qint64> userIdsByRoomId(qint64 roomId) override;
    QList<qint64> userIdsToNotifyByUserId(qint64 userId) override;

    // How long after an update to DeletionInProgress is committed the user is deleted, if still in that status.
    static constexpr int kDeferredDeletionMillis = 1000;

signals:
    void engineEvent(const EngineEvent &event);

private:
    // The operation's refusal when another user holds the user's name; null when the name is free or the user's.
    EngineRefusal nameTakenByAnotherUserRefusal(const User &user, const char *operation);
    // Stores the updated user over oldUser, as read just before, and announces it. A change that ends the user's
    // sessions removes their stored snapshots with it; a new password (here, or elsewhere as the directory tells)
    // removes the user's web API token, and a user who may no longer renew tokens for others takes those he renewed.
    EngineResult<void> storeUpdatedUser(const User &user, const User &oldUser, bool isPasswordChangedElsewhere = false);
    // Removes the stored snapshots of the user's sessions, in the open transaction: the sessions that a change
    // ends stay ended after a restart as soon as the change is committed, whenever the live ones go.
    void deleteUserSessionSnapshotsOf(qint64 userId);
    // Removes the user's web API access token, in the open transaction.
    void deleteWebApiAccessTokenOf(qint64 userId);
    // Removes the tokens that the user renewed for others and that are still those he renewed, in the open
    // transaction.
    void deleteWebApiAccessTokensMintedBy(qint64 minterUserId);
    // Deletes the user kDeferredDeletionMillis after the turn that set DeletionInProgress commits.
    void scheduleDeletion(qint64 userId);
    void deleteUserStillInDeletion(qint64 userId);
    void deleteUsersLeftInDeletion();
    // The other users' discussion replies under the user's top-level messages, ascending.
    FlatSet<qint64> repliesOfOthersUnderTopLevelTextMessagesOf(qint64 userId);

    Storage *m_storage;
    Engine *m_engine;
};

} // namespace engine_impl
