#pragma once

// Events of user accounts and user pictures.

#include "engine_event.h"
#include "user.h"

#include <QList>
#include <QtGlobal>

class UserCreatedEngineEvent : public EngineEvent
{
#define UserCreatedEngineEvent_FIELDS(F) F(qint64, userId, {}, Hidden)
    TESMAR_ENGINE_EVENT_FIELDS(UserCreated)
};

class UserUpdatedEngineEvent : public EngineEvent
{
#define UserUpdatedEngineEvent_FIELDS(F)                                                                               \
    /* As stored. */                                                                                                   \
    F(User, user, {}, Hidden)                                                                                          \
    /* As it was before. */                                                                                            \
    F(User, oldUser, {}, Hidden)                                                                                       \
    /* The password changed where the server keeps none (the directory): the stored hash is the same. */               \
    F(bool, isPasswordChangedElsewhere, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(UserUpdated)

public:
    // Whether the change ends the user's sessions: they were opened under the old name or password, or the account
    // may no longer log in.
    bool endsUserSessions() const
    {
        return m_user.userName() != m_oldUser.userName() || m_user.passwordHash() != m_oldUser.passwordHash()
            || m_isPasswordChangedElsewhere || m_user.status() != UserStatus(UserStatus::Active);
    }
};

class UserDeletedEngineEvent : public EngineEvent
{
#define UserDeletedEngineEvent_FIELDS(F)                                                                               \
    F(qint64, userId, {}, Value)                                                                                       \
    /* The attachments removed with the user's messages. */                                                            \
    F(QList<qint64>, deletedAttachmentIds, {}, Size)                                                                   \
    F(QList<qint64>, usersToNotify, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(UserDeleted)
};

// Also announces a picture that is new: there is no separate event for it.
class UserPictureChangedEngineEvent : public EngineEvent
{
#define UserPictureChangedEngineEvent_FIELDS(F) F(qint64, userId, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(UserPictureChanged)
};

class UserPictureDeletedEngineEvent : public EngineEvent
{
#define UserPictureDeletedEngineEvent_FIELDS(F) F(qint64, userId, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(UserPictureDeleted)
};
