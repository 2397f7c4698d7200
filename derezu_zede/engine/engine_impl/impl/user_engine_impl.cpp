#include "user_engine_impl.h"

#include "attachment_dao.h"
#include "attachment_download_task_engine.h"
#include "attachment_upload_task_engine.h"
#include "commit_gate.h"
#include "engine.h"
#include "engine_text.h"
#include "room_engine.h"
#include "server_property_engine.h"
#include "storage.h"
#include "stored_record_change.h"
#include "text_message_dao.h"
#include "user_dao.h"
#include "user_engine_events.h"
#include "user_picture_engine.h"
#include "user_session_snapshot.h"
#include "user_session_snapshot_dao.h"
#include "user_to_room_relation_dao.h"
#include "user_to_room_relation_engine.h"
#include "web_api_access_tokens.h"

#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace engine_impl {

UserEngineImpl::UserEngineImpl(Storage *storage, Engine *engine)
    : UserEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
    // A deletion that a previous run scheduled died with it; the status still says so. Deferred to the event
    // loop, so every engine of the facade exists and the server listens before the cascade runs.
    if (!isGuiApplication())
        QTimer::singleShot(0, this, &UserEngineImpl::deleteUsersLeftInDeletion);
}

qint64 UserEngineImpl::nextUserId()
{
    return m_storage->userDao()->nextUserId();
}

EngineRefusal UserEngineImpl::nameTakenByAnotherUserRefusal(const User &user, const char *operation)
{
    const User holder = userByUserName(user.userName());
    if (holder.isNull() || holder.userId() == user.userId())
        return EngineRefusal();
    return TESMAR_ENGINE_REFUSAL(UserNameTaken, holder.userId(), operation,
                                 "refused, the user name belongs to another user:", user.userName(),
                                 "userId:", user.userId(), "holder userId:", holder.userId());
}

EngineResult<void> UserEngineImpl::createUser(const User &user)
{
    if (!userByUserId(user.userId()).isNull())
        return TESMAR_ENGINE_REFUSAL(AlreadyExists, user.userId(), "User already exists with userId=", user.userId());
    EngineRefusal refusal = nameTakenByAnotherUserRefusal(user, "createUser");
    if (!refusal.isNull())
        return refusal;
    m_storage->userDao()->insertOrReplaceUser(user);

    const UserCreatedEngineEvent event(user.userId());
    emit engineEvent(event);
    return {};
}

EngineResult<void> UserEngineImpl::updateUser(const User &user)
{
    const User oldUser = userByUserId(user.userId());
    if (oldUser.isNull())
        return TESMAR_ENGINE_REFUSAL(UserNotFound, user.userId(), EngineText::userNotFound(user.userId()));
    return storeUpdatedUser(user, oldUser);
}

EngineResult<void> UserEngineImpl::changeUser(qint64 userId, const UserChange &change)
{
    // The refusals below are made in lambdas: their log lines name this function all the same.
    const EngineLogPlace place = TESMAR_ENGINE_LOG_PLACE;
    const User oldUser = userByUserId(userId);
    return applyStoredRecordChange(
        oldUser,
        [&] { return TESMAR_ENGINE_REFUSAL_AT(place, UserNotFound, userId, EngineText::userNotFound(userId)); }, change,
        [&](const User &user) {
            return user.userId() == userId
                ? EngineRefusal()
                : TESMAR_ENGINE_REFUSAL_AT(place, InvalidArgument, userId,
                                           "changeUser refused, the change gave userId=", user.userId(),
                                           "for userId=", userId);
        },
        [&](const User &user) { return storeUpdatedUser(user, oldUser); });
}

EngineResult<void> UserEngineImpl::storeUpdatedUser(const User &user, const User &oldUser,
                                                    bool isPasswordChangedElsewhere)
{
    EngineRefusal refusal = nameTakenByAnotherUserRefusal(user, "updateUser");
    if (!refusal.isNull())
        return refusal;
    m_storage->userDao()->insertOrReplaceUser(user);
    // A new password ends the web API token the old one let the user renew, in the same writes, as it ends the
    // sessions opened with it.
    if (isPasswordChangedElsewhere || user.passwordHash() != oldUser.passwordHash())
        deleteWebApiAccessTokenOf(user.userId());
    // Only an active administrator renews tokens for others.
    if (!user.isAdmin() || user.status() != UserStatus(UserStatus::Active))
        deleteWebApiAccessTokensMintedBy(user.userId());

    {
        const UserUpdatedEngineEvent event(user, oldUser, isPasswordChangedElsewhere);
        if (event.endsUserSessions())
            deleteUserSessionSnapshotsOf(user.userId());
        emit engineEvent(event);
    }

    if (!isGuiApplication() && user.status().value() == UserStatus::DeletionInProgress)
        scheduleDeletion(user.userId());
    return {};
}

EngineResult<void> UserEngineImpl::setDirectoryPasswordStamp(qint64 userId, const QString &stamp, bool isDisabled)
{
    const User user = userByUserId(userId);
    if (user.isNull())
        return TESMAR_ENGINE_REFUSAL(UserNotFound, userId, EngineText::userNotFound(userId));
    if (stamp.isEmpty())
        return {};
    UserDao *userDao = m_storage->userDao();
    const QString stored = userDao->selectDirectoryPasswordStamp(userId);
    if (stamp == stored)
        return {};
    userDao->insertOrReplaceDirectoryPasswordStamp(userId, stamp);
    if (stored.isEmpty() && !isDisabled)
        return {};
    qInfo().noquote() << "The directory changed the password of user" << user.userName()
                      << "(or disabled it): its sessions and web API token end";
    return storeUpdatedUser(user, user, true);
}

void UserEngineImpl::setWebApiAccessTokenMinter(qint64 userId, const QByteArray &tokenHash, qint64 minterUserId)
{
    UserDao *userDao = m_storage->userDao();
    if (minterUserId == userId)
        userDao->deleteWebApiAccessTokenMinter(userId);
    else
        userDao->insertOrReplaceWebApiAccessTokenMinter(userId, tokenHash, minterUserId);
}

void UserEngineImpl::scheduleDeletion(qint64 userId)
{
    // The second starts once the status is committed: a turn that is rolled back (a failed commit, a request that
    // failed half way and was answered so) leaves the user as it was, with nothing to delete.
    CommitGate::afterCommit([engine = QPointer<UserEngineImpl>(this), userId] {
        if (!engine)
            return;
        QTimer::singleShot(kDeferredDeletionMillis, Qt::PreciseTimer, engine.data(),
                           [engine, userId] { engine->deleteUserStillInDeletion(userId); });
    });
}

void UserEngineImpl::deleteUserSessionSnapshotsOf(qint64 userId)
{
    UserSessionSnapshotDao *snapshotDao = m_storage->userSessionSnapshotDao();
    for (const UserSessionSnapshot &snapshot : snapshotDao->selectAllUserSessionSnapshots()) {
        if (snapshot.userId() == userId)
            snapshotDao->deleteUserSessionSnapshotByUserSessionId(snapshot.userSessionId());
    }
}

void UserEngineImpl::deleteWebApiAccessTokenOf(qint64 userId)
{
    ServerPropertyEngine *properties = m_engine->serverPropertyEngine();
    WebApiAccessTokens tokens = properties->webApiAccessTokens();
    if (tokens.remove(userId))
        properties->setWebApiAccessTokens(tokens);
}

void UserEngineImpl::deleteWebApiAccessTokensMintedBy(qint64 minterUserId)
{
    UserDao *userDao = m_storage->userDao();
    const QList<UserDao::MintedWebApiAccessToken> minted = userDao->selectWebApiAccessTokensMintedBy(minterUserId);
    if (minted.isEmpty())
        return;
    ServerPropertyEngine *properties = m_engine->serverPropertyEngine();
    WebApiAccessTokens tokens = properties->webApiAccessTokens();
    bool isChanged = false;
    for (const UserDao::MintedWebApiAccessToken &token : minted) {
        // A token renewed since (by its user, by another administrator) is not this minter's.
        if (tokens.userIdToTokenMap().value(token.userId).tokenHash() == token.tokenHash)
            isChanged = tokens.remove(token.userId) || isChanged;
        userDao->deleteWebApiAccessTokenMinter(token.userId);
    }
    if (isChanged)
        properties->setWebApiAccessTokens(tokens);
}

void UserEngineImpl::deleteUserStillInDeletion(qint64 userId)
{
    // The status may have been set twice (two timers), or the user deleted meanwhile: only a user who still waits
    // for the deletion goes.
    const User user = userByUserId(userId);
    if (user.isNull() || user.status().value() != UserStatus::DeletionInProgress) {
        qDebug() << "No deferred deletion, the user is gone or no longer in DeletionInProgress, userId:" << userId;
        return;
    }
    deleteUserByUserId(userId);
}

void UserEngineImpl::deleteUsersLeftInDeletion()
{
    for (const User &user : m_storage->userDao()->selectAllUsers()) {
        if (user.status().value() != UserStatus::DeletionInProgress)
            continue;
        qInfo() << "Deleting a user left in DeletionInProgress:" << user.toString();
        deleteUserByUserId(user.userId());
    }
}

FlatSet<qint64> UserEngineImpl::repliesOfOthersUnderTopLevelTextMessagesOf(qint64 userId)
{
    TextMessageDao *textMessageDao = m_storage->textMessageDao();
    const FlatSet<qint64> ownIds = textMessageDao->selectTextMessageIdsByUserId(userId);
    if (ownIds.isEmpty())
        return {};

    // The user's top-level messages, grouped by room: one discussion chart per room answers for all of them.
    QHash<qint64, QList<qint64>> topLevelIdsByRoomId;
    const TextMessageSet ownMessages = textMessageDao->selectTextMessagesByTextMessageIds(ownIds.values());
    for (const TextMessage &message : ownMessages.textMessages()) {
        if (!message.isDiscussionTextMessage())
            topLevelIdsByRoomId[message.roomId()].append(message.textMessageId());
    }
    QList<qint64> replyIds;
    for (auto it = topLevelIdsByRoomId.cbegin(); it != topLevelIdsByRoomId.cend(); ++it) {
        const DiscussionChart chart = textMessageDao->selectDiscussionChartRowsByRoomId(it.key());
        for (qint64 topLevelId : it.value()) {
            for (qint64 replyId : chart.discussionTextMessageIds(topLevelId)) {
                if (!ownIds.contains(replyId))
                    replyIds.append(replyId);
            }
        }
    }
    return FlatSet<qint64>(replyIds);
}

void UserEngineImpl::deleteUserByUserId(qint64 userId)
{
    const User user = userByUserId(userId);
    if (user.isNull()) {
        qCritical() << EngineText::userNotFound(userId);
        return;
    }
    qDebug() << "Starting to delete a user:" << user.toString();

    // Before any membership goes.
    const QList<qint64> usersToNotify = userIdsToNotifyByUserId(userId);

    AttachmentDao *attachmentDao = m_storage->attachmentDao();
    TextMessageDao *textMessageDao = m_storage->textMessageDao();

    // Replies of others under the user's top-level messages would lose their parent: they go first, with
    // their attachments, which the event reports beside the user's own.
    const FlatSet<qint64> replyIds = repliesOfOthersUnderTopLevelTextMessagesOf(userId);
    QList<qint64> attachmentIds = attachmentDao->selectAttachmentIdsByUserId(userId).values();
    for (qint64 replyId : replyIds)
        attachmentIds += attachmentDao->selectAttachmentsByTextMessageId(replyId).attachmentIds().values();
    const FlatSet<qint64> deletedAttachmentIds(attachmentIds);

    m_engine->attachmentUploadTaskEngine()->deleteAttachmentUploadTasksByAttachmentIds(deletedAttachmentIds);
    m_engine->attachmentDownloadTaskEngine()->deleteAttachmentDownloadTasksByAttachmentIds(deletedAttachmentIds);

    for (qint64 replyId : replyIds) {
        attachmentDao->deleteAttachmentsByTextMessageId(replyId);
        textMessageDao->deleteTextMessageByTextMessageId(replyId);
    }
    attachmentDao->deleteAttachmentsByUserId(userId);
    textMessageDao->deleteTextMessagesByUserId(userId);

    RoomEngine *roomEngine = m_engine->roomEngine();
    // A private room or a picture the storage kept is logged; the user goes all the same.
    for (qint64 roomId : roomEngine->roomIdsByUserIdAndRoomType(userId, RoomType::Private))
        roomEngine->deleteRoomByRoomId(roomId).refusal().log();
    m_engine->userToRoomRelationEngine()->deleteUserToRoomRelationsByUserId(userId);
    m_engine->userPictureEngine()->deleteUserPictureByUserId(userId).refusal().log();
    // Preserved sessions of the user name it too; they end with it, and so does its web API token.
    deleteUserSessionSnapshotsOf(userId);
    deleteWebApiAccessTokenOf(userId);
    deleteWebApiAccessTokensMintedBy(userId);

    UserDao *userDao = m_storage->userDao();
    userDao->deleteUserByUserId(userId);
    if (!userDao->selectUserByUserId(userId).isNull()) {
        qCritical() << "Cannot delete user:" << user.toString();
        return;
    }
    qDebug() << "User deleted successfully:" << user.toString();

    const UserDeletedEngineEvent event(userId, deletedAttachmentIds.values(), usersToNotify);
    emit engineEvent(event);
}

UserSet UserEngineImpl::allUsers()
{
    return UserSet(m_storage->userDao()->selectAllUsers());
}

User UserEngineImpl::userByUserId(qint64 userId)
{
    return m_storage->userDao()->selectUserByUserId(userId);
}

User UserEngineImpl::userByUserName(const QString &userName)
{
    return m_storage->userDao()->selectUserByUserName(userName);
}

User UserEngineImpl::userByEmailAddress(const QString &emailAddress)
{
    // The storage answers an empty or blank address with the null user, and its cache from an index.
    return m_storage->userDao()->selectUserByEmailAddress(emailAddress);
}

UserSet UserEngineImpl::usersByUserIds(const FlatSet<qint64> &userIds)
{
    return UserSet(m_storage->userDao()->selectUsersByUserIds(userIds));
}

UserSet UserEngineImpl::usersByRoomId(qint64 roomId)
{
    return usersByUserIds(userIdsByRoomId(roomId));
}

FlatSet<qint64> UserEngineImpl::userIdsByRoomId(qint64 roomId)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds();
}

QList<qint64> UserEngineImpl::userIdsToNotifyByUserId(qint64 userId)
{
    UserDao *userDao = m_storage->userDao();
    QList<qint64> userIds;
    for (const User &admin : userDao->selectUsersByIsAdmin(true))
        userIds.append(admin.userId());
    // The table names a user in no room as their own room mate; such a user has nobody to tell.
    UserToRoomRelationDao *relationDao = m_storage->userToRoomRelationDao();
    if (!relationDao->selectUserToRoomRelationsByUserId(userId).isEmpty())
        userIds += relationDao->selectRoomMateUserIdsByUserId(userId).values();
    return FlatSet<qint64>(userIds).values();
}

} // namespace engine_impl
