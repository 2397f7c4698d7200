#pragma once

#include <QObject>

class AttachmentCreatedEngineEvent;
class AttachmentDeletedEngineEvent;
class AttachmentUpdatedEngineEvent;
class DataSyncRequiredEventSender;
class EngineEvent;
class ServerPropertyChangedEngineEventHandler;
class TextMessage;
class TextMessageDeletedEngineEvent;
class TextMessagesCreatedEngineEvent;
class TextMessagesUpdatedEngineEvent;
class UserCreatedEngineEvent;
class UserSession;
class UserUpdatedEngineEvent;
class ZureduDovado;

// Turns every change the engine announces into what the connected clients must learn: events to the connections
// of the users concerned, resynchronisation requests (through the data-sync sender), the end of the sessions of a
// user whose credentials or status changed or who was deleted, and the automatic membership of new users. It
// handles each event while the engine emits it, so its sends go out before the request that made the change is
// answered. Main thread only.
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

    ZureduDovado *m_server;
    DataSyncRequiredEventSender *m_dataSyncRequiredEventSender;
    ServerPropertyChangedEngineEventHandler *m_serverPropertyChangedEngineEventHandler;
};
