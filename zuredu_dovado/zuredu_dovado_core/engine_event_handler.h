#pragma once

#include "text_message.h"

#include <QHash>
#include <QList>
#include <QObject>

class AttachmentCreatedEngineEvent;
class AttachmentDeletedEngineEvent;
class AttachmentUpdatedEngineEvent;
class DataSyncRequiredEventSender;
class EngineEvent;
class ServerPropertyChangedEngineEventHandler;
class TextMessageDeletedEngineEvent;
class TextMessagesCreatedEngineEvent;
class TextMessagesUpdatedEngineEvent;
class UserCreatedEngineEvent;
class UserSession;
class UserUpdatedEngineEvent;
class ZureduDovado;

// Turns every change the engine announces into what the connected clients must learn: events to the connections
// of the users concerned, resynchronisation requests (through the data-sync sender), the end of the sessions of a
// user whose credentials or status changed or who was deleted, pushes of new messages and the automatic membership
// of new users. It handles each event while the engine emits it, so its sends go out before the request that made
// the change is answered (all of them held until the turn commits); the one exception are the changes of text
// messages, which are gathered until the rest of the turn of the event loop has run and then go out once per
// message with its latest state (below). What leaves the server otherwise waits for the commit and never happens
// for a turn rolled back: sessions end after it, and pushes are decided from the committed events. Main thread
// only.
class EngineEventHandler : public QObject
{
    Q_OBJECT

public:
    // How long the sessions of a changed or deleted user live on: the answer to the request that made the change
    // still reaches them.
    static constexpr int kUserSessionEndDelayMsec = 1000;

    EngineEventHandler(ZureduDovado *server, QObject *parent);

    DataSyncRequiredEventSender *dataSyncRequiredEventSender() const { return m_dataSyncRequiredEventSender; }
    ServerPropertyChangedEngineEventHandler *serverPropertyChangedEngineEventHandler() const
    {
        return m_serverPropertyChangedEngineEventHandler;
    }

    // Whether the session's device is to be pushed about the message: it has a device token, its user is a member
    // of the room who did not write the message, did not mute the room, wants pushes and shows a presence status
    // that the session wants pushes in.
    bool isEligibleForTextMessagePushNotification(UserSession *userSession, const TextMessage &textMessage);
    // Hands the message to the push sender for every eligible session of the room's users, while pushes are
    // enabled for any platform.
    void sendTextMessagePushNotifications(const TextMessage &textMessage);

public slots:
    void onEngineEvent(const EngineEvent &event);
    void onCommittedEngineEvent(const EngineEvent &event);

private:
    void handle(const UserCreatedEngineEvent &event);
    void handle(const UserUpdatedEngineEvent &event);
    void handle(const TextMessagesCreatedEngineEvent &event);
    void handle(const TextMessagesUpdatedEngineEvent &event);
    void handle(const TextMessageDeletedEngineEvent &event);
    void handle(const AttachmentCreatedEngineEvent &event);
    void handle(const AttachmentUpdatedEngineEvent &event);
    void handle(const AttachmentDeletedEngineEvent &event);
    void sendUserPictureChanged(qint64 userId);
    void sendRoomPictureChanged(qint64 roomId, bool isDeleted);
    void endUserSessionsLater(qint64 userId);

    // Text message changes. Every read mark changes its message, and in a room where everyone reads everything
    // each message changes once per member, each change carrying the read times of all so far: sent one by one
    // that is a square of the room's size in events per message. The changes of one turn are queued instead, the
    // later state of a message replacing the earlier, and sent at the end of the turn, one event per message and
    // recipient. Clients take the event as the whole state of the message, so they see the same end state; and
    // since a queued state is always the latest, the only event it could be stale against is a deletion.
    void queueTextMessageChange(const TextMessage &textMessage);
    void sendQueuedTextMessageChanges();
    // A deleted message gets no change after its deletion.
    void dropQueuedTextMessageChange(qint64 textMessageId);
    // Drops the queued changes of messages that are no longer stored: rooms, histories and users are deleted
    // with their messages but without an event for each message.
    void dropQueuedChangesOfDeletedTextMessages();

    ZureduDovado *m_server;
    DataSyncRequiredEventSender *m_dataSyncRequiredEventSender;
    ServerPropertyChangedEngineEventHandler *m_serverPropertyChangedEngineEventHandler;
    // The queued changes in the order of their first change; an id whose entry has gone is skipped.
    QList<qint64> m_queuedTextMessageChangeIds;
    QHash<qint64, TextMessage> m_queuedTextMessageChanges;
    bool m_isTextMessageChangeSendScheduled = false;
};
