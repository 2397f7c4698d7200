#pragma once

// Events of user accounts and user pictures.

#include "engine_event.h"
#include "user.h"

#include <QList>
#include <QtGlobal>

class UserCreatedEngineEvent : public EngineEvent
{
public:
    explicit UserCreatedEngineEvent(qint64 userId)
        : EngineEvent(EngineEventType::UserCreated)
        , m_userId(userId)
    {
    }

    qint64 userId() const { return m_userId; }

private:
    qint64 m_userId;
};

class UserUpdatedEngineEvent : public EngineEvent
{
public:
    // user: as stored; oldUser: as it was before.
    UserUpdatedEngineEvent(const User &user, const User &oldUser)
        : EngineEvent(EngineEventType::UserUpdated)
        , m_user(user)
        , m_oldUser(oldUser)
    {
    }

    const User &user() const { return m_user; }
    const User &oldUser() const { return m_oldUser; }

private:
    User m_user;
    User m_oldUser;
};

class UserDeletedEngineEvent : public EngineEvent
{
public:
    // deletedAttachmentIds: the attachments removed with the user's messages.
    UserDeletedEngineEvent(qint64 userId, const QList<qint64> &deletedAttachmentIds, const QList<qint64> &usersToNotify)
        : EngineEvent(EngineEventType::UserDeleted)
        , m_userId(userId)
        , m_deletedAttachmentIds(deletedAttachmentIds)
        , m_usersToNotify(usersToNotify)
    {
    }

    qint64 userId() const { return m_userId; }
    const QList<qint64> &deletedAttachmentIds() const { return m_deletedAttachmentIds; }
    const QList<qint64> &usersToNotify() const { return m_usersToNotify; }

    QString toString() const override;

private:
    qint64 m_userId;
    QList<qint64> m_deletedAttachmentIds;
    QList<qint64> m_usersToNotify;
};

// Also announces a picture that is new: there is no separate event for it.
class UserPictureChangedEngineEvent : public EngineEvent
{
public:
    explicit UserPictureChangedEngineEvent(qint64 userId)
        : EngineEvent(EngineEventType::UserPictureChanged)
        , m_userId(userId)
    {
    }

    qint64 userId() const { return m_userId; }

    QString toString() const override;

private:
    qint64 m_userId;
};

class UserPictureDeletedEngineEvent : public EngineEvent
{
public:
    explicit UserPictureDeletedEngineEvent(qint64 userId)
        : EngineEvent(EngineEventType::UserPictureDeleted)
        , m_userId(userId)
    {
    }

    qint64 userId() const { return m_userId; }

    QString toString() const override;

private:
    qint64 m_userId;
};
