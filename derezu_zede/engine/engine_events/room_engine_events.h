#pragma once

// Events of rooms, room pictures, chat histories and memberships.

#include "engine_event.h"

#include <QList>
#include <QtGlobal>

class RoomCreatedEngineEvent : public EngineEvent
{
public:
    explicit RoomCreatedEngineEvent(qint64 roomId)
        : EngineEvent(EngineEventType::RoomCreated)
        , m_roomId(roomId)
    {
    }

    qint64 roomId() const { return m_roomId; }

    QString toString() const override;

private:
    qint64 m_roomId;
};

class RoomUpdatedEngineEvent : public EngineEvent
{
public:
    explicit RoomUpdatedEngineEvent(qint64 roomId)
        : EngineEvent(EngineEventType::RoomUpdated)
        , m_roomId(roomId)
    {
    }

    qint64 roomId() const { return m_roomId; }

    QString toString() const override;

private:
    qint64 m_roomId;
};

// The room's messages and attachments went with it; this one event announces them all.
class RoomDeletedEngineEvent : public EngineEvent
{
public:
    RoomDeletedEngineEvent(qint64 roomId, const QList<qint64> &deletedAttachmentIds, const QList<qint64> &usersToNotify)
        : EngineEvent(EngineEventType::RoomDeleted)
        , m_roomId(roomId)
        , m_deletedAttachmentIds(deletedAttachmentIds)
        , m_usersToNotify(usersToNotify)
    {
    }

    qint64 roomId() const { return m_roomId; }
    const QList<qint64> &deletedAttachmentIds() const { return m_deletedAttachmentIds; }
    const QList<qint64> &usersToNotify() const { return m_usersToNotify; }

    QString toString() const override;

private:
    qint64 m_roomId;
    QList<qint64> m_deletedAttachmentIds;
    QList<qint64> m_usersToNotify;
};

// Also announces a picture that is new: there is no separate event for it.
class RoomPictureUpdatedEngineEvent : public EngineEvent
{
public:
    explicit RoomPictureUpdatedEngineEvent(qint64 roomId)
        : EngineEvent(EngineEventType::RoomPictureUpdated)
        , m_roomId(roomId)
    {
    }

    qint64 roomId() const { return m_roomId; }

    QString toString() const override;

private:
    qint64 m_roomId;
};

class RoomPictureDeletedEngineEvent : public EngineEvent
{
public:
    explicit RoomPictureDeletedEngineEvent(qint64 roomId)
        : EngineEvent(EngineEventType::RoomPictureDeleted)
        , m_roomId(roomId)
    {
    }

    qint64 roomId() const { return m_roomId; }

    QString toString() const override;

private:
    qint64 m_roomId;
};

// The removed messages and attachments are announced only by this event.
class ChatHistoryClearedEngineEvent : public EngineEvent
{
public:
    ChatHistoryClearedEngineEvent(qint64 roomId, const QList<qint64> &deletedAttachmentIds,
                                  const QList<qint64> &usersToNotify)
        : EngineEvent(EngineEventType::ChatHistoryCleared)
        , m_roomId(roomId)
        , m_deletedAttachmentIds(deletedAttachmentIds)
        , m_usersToNotify(usersToNotify)
    {
    }

    qint64 roomId() const { return m_roomId; }
    const QList<qint64> &deletedAttachmentIds() const { return m_deletedAttachmentIds; }
    const QList<qint64> &usersToNotify() const { return m_usersToNotify; }

    QString toString() const override;

private:
    qint64 m_roomId;
    QList<qint64> m_deletedAttachmentIds;
    QList<qint64> m_usersToNotify;
};

class UserToRoomRelationCreatedEngineEvent : public EngineEvent
{
public:
    UserToRoomRelationCreatedEngineEvent(qint64 userId, qint64 roomId)
        : EngineEvent(EngineEventType::UserToRoomRelationCreated)
        , m_userId(userId)
        , m_roomId(roomId)
    {
    }

    qint64 userId() const { return m_userId; }
    qint64 roomId() const { return m_roomId; }

    QString toString() const override;

private:
    qint64 m_userId;
    qint64 m_roomId;
};

class UserToRoomRelationUpdatedEngineEvent : public EngineEvent
{
public:
    UserToRoomRelationUpdatedEngineEvent(qint64 userId, qint64 roomId)
        : EngineEvent(EngineEventType::UserToRoomRelationUpdated)
        , m_userId(userId)
        , m_roomId(roomId)
    {
    }

    qint64 userId() const { return m_userId; }
    qint64 roomId() const { return m_roomId; }

    QString toString() const override;

private:
    qint64 m_userId;
    qint64 m_roomId;
};

class UserToRoomRelationDeletedEngineEvent : public EngineEvent
{
public:
    UserToRoomRelationDeletedEngineEvent(qint64 userId, qint64 roomId, const QList<qint64> &usersToNotify)
        : EngineEvent(EngineEventType::UserToRoomRelationDeleted)
        , m_userId(userId)
        , m_roomId(roomId)
        , m_usersToNotify(usersToNotify)
    {
    }

    qint64 userId() const { return m_userId; }
    qint64 roomId() const { return m_roomId; }
    const QList<qint64> &usersToNotify() const { return m_usersToNotify; }

    QString toString() const override;

private:
    qint64 m_userId;
    qint64 m_roomId;
    QList<qint64> m_usersToNotify;
};
