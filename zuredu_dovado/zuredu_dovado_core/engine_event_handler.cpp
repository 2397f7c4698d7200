#include "engine_event_handler.h"

#include "attachment_changed_event.h"
#include "attachment_created_event.h"
#include "attachment_deleted_event.h"
#include "attachment_engine_events.h"
#include "commit_gate.h"
#include "data_sync_required_event_sender.h"
#include "engine.h"
#include "engine_text.h"
#include "presence_status_manager.h"
#include "push_notification_sender.h"
#include "room_engine.h"
#include "room_engine_events.h"
#include "room_picture_changed_event.h"
#include "room_picture_engine.h"
#include "room_set.h"
#include "server_data_engine_events.h"
#include "server_property_engine.h"
#include "server_property_changed_engine_event_handler.h"
#include "tcp_connection_finder.h"
#include "text_message_changed_event.h"
#include "text_message_created_event.h"
#include "text_message_deleted_event.h"
#include "text_message_engine.h"
#include "text_message_engine_events.h"
#include "user_engine.h"
#include "user_engine_events.h"
#include "user_picture_changed_event.h"
#include "user_picture_engine.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "user_to_room_relation_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <utility>

using client_server_protocol::AttachmentChangedEvent;
using client_server_protocol::AttachmentCreatedEvent;
using client_server_protocol::AttachmentDeletedEvent;
using client_server_protocol::RoomPictureChangedEvent;
using client_server_protocol::TextMessageChangedEvent;
using client_server_protocol::TextMessageCreatedEvent;
using client_server_protocol::TextMessageDeletedEvent;
using client_server_protocol::UserPictureChangedEvent;

EngineEventHandler::EngineEventHandler(ZureduDovado *server, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_dataSyncRequiredEventSender(new DataSyncRequiredEventSender(server, this))
    , m_serverPropertyChangedEngineEventHandler(new ServerPropertyChangedEngineEventHandler(server, this))
{
    // Client output stays on the events of the turn: it is held until the turn commits anyway, and it keeps its place
    // among the answers and the state each event was made in. Pushes wait for the commit (see there).
    connect(m_server->engine(), &Engine::engineEvent, this, &EngineEventHandler::onEngineEvent);
    connect(m_server->engine(), &Engine::committedEngineEvent, this, &EngineEventHandler::onCommittedEngineEvent);
}

void EngineEventHandler::onCommittedEngineEvent(const EngineEvent &event)
{
    // A push leaves the server for good: it goes only for a message whose creation is committed, and the push
    // queue hears the reads and deletions that would withdraw it in the same order, once they are committed too.
    // Who is pushed is decided now, from the committed rows.
    if (event.type() != EngineEventType(EngineEventType::TextMessagesCreated))
        return;
    for (const TextMessage &textMessage :
         static_cast<const TextMessagesCreatedEngineEvent &>(event).textMessages().textMessages())
        sendTextMessagePushNotifications(textMessage);
}

void EngineEventHandler::onEngineEvent(const EngineEvent &event)
{
    Engine *engine = m_server->engine();
    switch (event.type().value()) {
    case EngineEventType::UserCreated:
        handle(static_cast<const UserCreatedEngineEvent &>(event));
        break;
    case EngineEventType::UserUpdated:
        handle(static_cast<const UserUpdatedEngineEvent &>(event));
        break;
    case EngineEventType::UserDeleted: {
        const auto &deleted = static_cast<const UserDeletedEngineEvent &>(event);
        dropQueuedChangesOfDeletedTextMessages();
        endUserSessionsLater(deleted.userId());
        m_dataSyncRequiredEventSender->addUserIds(deleted.usersToNotify());
        break;
    }
    case EngineEventType::UserPictureChanged:
        sendUserPictureChanged(static_cast<const UserPictureChangedEngineEvent &>(event).userId());
        break;
    case EngineEventType::UserPictureDeleted:
        sendUserPictureChanged(static_cast<const UserPictureDeletedEngineEvent &>(event).userId());
        break;
    case EngineEventType::RoomCreated:
        m_dataSyncRequiredEventSender->addUserIds(
            engine->userEngine()->userIdsByRoomId(static_cast<const RoomCreatedEngineEvent &>(event).roomId()));
        break;
    case EngineEventType::RoomUpdated:
        m_dataSyncRequiredEventSender->addUserIds(
            engine->userEngine()->userIdsByRoomId(static_cast<const RoomUpdatedEngineEvent &>(event).roomId()));
        break;
    case EngineEventType::RoomDeleted:
        dropQueuedChangesOfDeletedTextMessages();
        m_dataSyncRequiredEventSender->addUserIds(static_cast<const RoomDeletedEngineEvent &>(event).usersToNotify());
        break;
    case EngineEventType::RoomPictureUpdated:
        sendRoomPictureChanged(static_cast<const RoomPictureUpdatedEngineEvent &>(event).roomId(), false);
        break;
    case EngineEventType::RoomPictureDeleted:
        sendRoomPictureChanged(static_cast<const RoomPictureDeletedEngineEvent &>(event).roomId(), true);
        break;
    case EngineEventType::ChatHistoryCleared:
        dropQueuedChangesOfDeletedTextMessages();
        m_dataSyncRequiredEventSender->addUserIds(
            static_cast<const ChatHistoryClearedEngineEvent &>(event).usersToNotify());
        break;
    case EngineEventType::UserToRoomRelationCreated:
        m_dataSyncRequiredEventSender->addUserIds(engine->userToRoomRelationEngine()->roomMateUserIdsByUserId(
            static_cast<const UserToRoomRelationCreatedEngineEvent &>(event).userId()));
        break;
    case EngineEventType::UserToRoomRelationUpdated:
        m_dataSyncRequiredEventSender->addUserIds(engine->userToRoomRelationEngine()->roomMateUserIdsByUserId(
            static_cast<const UserToRoomRelationUpdatedEngineEvent &>(event).userId()));
        break;
    case EngineEventType::UserToRoomRelationDeleted:
        m_dataSyncRequiredEventSender->addUserIds(
            static_cast<const UserToRoomRelationDeletedEngineEvent &>(event).usersToNotify());
        break;
    case EngineEventType::TextMessagesCreated:
        handle(static_cast<const TextMessagesCreatedEngineEvent &>(event));
        break;
    case EngineEventType::TextMessagesUpdated:
        handle(static_cast<const TextMessagesUpdatedEngineEvent &>(event));
        break;
    case EngineEventType::TextMessageDeleted:
        handle(static_cast<const TextMessageDeletedEngineEvent &>(event));
        break;
    case EngineEventType::AttachmentCreated:
        handle(static_cast<const AttachmentCreatedEngineEvent &>(event));
        break;
    case EngineEventType::AttachmentUpdated:
        handle(static_cast<const AttachmentUpdatedEngineEvent &>(event));
        break;
    case EngineEventType::AttachmentDeleted:
        handle(static_cast<const AttachmentDeletedEngineEvent &>(event));
        break;
    case EngineEventType::ServerPropertyChanged:
        m_serverPropertyChangedEngineEventHandler->handle(static_cast<const ServerPropertyChangedEngineEvent &>(event));
        break;
    default:
        // Transfer tasks, local data items and read marks concern no other client; the two picture creations
        // are never announced (a new picture comes as a changed one).
        break;
    }
}

void EngineEventHandler::handle(const UserCreatedEngineEvent &event)
{
    Engine *engine = m_server->engine();
    m_dataSyncRequiredEventSender->addUserIds(engine->userEngine()->userIdsToNotifyByUserId(event.userId()));
    for (const Room &room : engine->roomEngine()->allRooms()) {
        if (room.properties().autoAddNewUsersToThisRoom()) {
            // A membership the engine refuses is logged; the other rooms take the user all the same.
            engine->userToRoomRelationEngine()
                ->createUserToRoomRelation(
                    UserToRoomRelation(event.userId(), room.roomId(), UserToRoomRelationProperties()))
                .refusal()
                .log();
        }
    }
}

void EngineEventHandler::handle(const UserUpdatedEngineEvent &event)
{
    const User &user = event.user();
    if (event.endsUserSessions())
        endUserSessionsLater(user.userId());
    m_dataSyncRequiredEventSender->addUserIds(m_server->engine()->userEngine()->userIdsToNotifyByUserId(user.userId()));
}

void EngineEventHandler::handle(const TextMessagesCreatedEngineEvent &event)
{
    const TcpConnectionFinder finder(m_server);
    for (const TextMessage &textMessage : event.textMessages().textMessages()) {
        // The author's own sessions get it too: the author's other devices show it.
        finder.connectionsOfRoomMembers(textMessage.roomId()).sendToClients(TextMessageCreatedEvent(textMessage));
    }
}

void EngineEventHandler::sendTextMessagePushNotifications(const TextMessage &textMessage)
{
    Engine *engine = m_server->engine();
    if (!engine->serverPropertyEngine()->serverPushNotificationOptions().isPushNotificationsEnabledForAnyPlatform())
        return;
    PushNotificationSender *sender = m_server->pushNotificationSender();
    UserSessionPool *pool = m_server->userSessionPool();
    for (const qint64 userId : engine->userEngine()->userIdsByRoomId(textMessage.roomId())) {
        for (UserSession *session : pool->allByUserId(userId)) {
            if (isEligibleForTextMessagePushNotification(session, textMessage))
                sender->sendTextMessagePushNotification(textMessage, session->pushNotificationRecipient());
        }
    }
}

void EngineEventHandler::handle(const TextMessagesUpdatedEngineEvent &event)
{
    for (const TextMessage &textMessage : event.textMessages().textMessages())
        queueTextMessageChange(textMessage);
}

void EngineEventHandler::handle(const TextMessageDeletedEngineEvent &event)
{
    const TextMessage &textMessage = event.deletedTextMessage();
    dropQueuedTextMessageChange(textMessage.textMessageId());
    TcpConnectionFinder(m_server).connectionsOfRoomMembers(textMessage.roomId()).sendToClients(
        TextMessageDeletedEvent(textMessage.textMessageId()));
}

void EngineEventHandler::queueTextMessageChange(const TextMessage &textMessage)
{
    const qint64 textMessageId = textMessage.textMessageId();
    auto it = m_queuedTextMessageChanges.find(textMessageId);
    if (it != m_queuedTextMessageChanges.end()) {
        it.value() = textMessage;
    } else {
        m_queuedTextMessageChanges.insert(textMessageId, textMessage);
        m_queuedTextMessageChangeIds.append(textMessageId);
    }
    if (m_isTextMessageChangeSendScheduled)
        return;
    m_isTextMessageChangeSendScheduled = true;
    // A queued call runs after everything already posted to this thread: the requests that came in with this one
    // are handled by then.
    QMetaObject::invokeMethod(this, &EngineEventHandler::sendQueuedTextMessageChanges, Qt::QueuedConnection);
}

void EngineEventHandler::sendQueuedTextMessageChanges()
{
    m_isTextMessageChangeSendScheduled = false;
    const QList<qint64> textMessageIds = std::exchange(m_queuedTextMessageChangeIds, {});
    QHash<qint64, TextMessage> changes = std::exchange(m_queuedTextMessageChanges, {});
    const TcpConnectionFinder finder(m_server);
    TextMessageEngine *textMessages = m_server->engine()->textMessageEngine();
    // The messages of one turn are mostly in few rooms: each room's recipients are looked up once.
    QHash<qint64, TcpConnectionList> connectionsByRoomId;
    for (const qint64 textMessageId : textMessageIds) {
        const auto change = changes.constFind(textMessageId);
        if (change == changes.cend())
            continue; // dropped, or queued again after a deletion and sent at its first place
        // The state stored now, which is the queued one unless the turn that changed the message was rolled back
        // (the database failed, or an upload's files found no room): nobody hears of a change that was undone,
        // nor of a message whose creation was.
        const TextMessage textMessage = textMessages->textMessageByTextMessageId(textMessageId);
        if (textMessage.isNull()) {
            changes.erase(change);
            continue;
        }
        const qint64 roomId = textMessage.roomId();
        auto room = connectionsByRoomId.constFind(roomId);
        if (room == connectionsByRoomId.cend())
            room = connectionsByRoomId.insert(roomId, finder.connectionsOfRoomMembers(roomId));
        room.value().sendToClients(TextMessageChangedEvent(textMessage));
        changes.erase(change);
    }
}

void EngineEventHandler::dropQueuedTextMessageChange(qint64 textMessageId)
{
    m_queuedTextMessageChanges.remove(textMessageId);
}

void EngineEventHandler::dropQueuedChangesOfDeletedTextMessages()
{
    TextMessageEngine *textMessages = m_server->engine()->textMessageEngine();
    m_queuedTextMessageChanges.removeIf([textMessages](QHash<qint64, TextMessage>::iterator change) {
        return textMessages->textMessageByTextMessageId(change.key()).isNull();
    });
}

void EngineEventHandler::handle(const AttachmentCreatedEngineEvent &event)
{
    const Attachment &attachment = event.attachment();
    TcpConnectionFinder(m_server).connectionsOfRoomMembers(attachment.roomId()).sendToClients(
        AttachmentCreatedEvent(attachment));
}

void EngineEventHandler::handle(const AttachmentUpdatedEngineEvent &event)
{
    const Attachment &attachment = event.attachment();
    const TextMessage textMessage =
        m_server->engine()->textMessageEngine()->textMessageByTextMessageId(attachment.textMessageId());
    if (textMessage.isNull()) {
        qCritical().noquote() << EngineText::textMessageNotFound(attachment.textMessageId());
        return;
    }
    TcpConnectionFinder(m_server).connectionsOfRoomMembers(attachment.roomId()).sendToClients(
        AttachmentChangedEvent(attachment));
}

void EngineEventHandler::handle(const AttachmentDeletedEngineEvent &event)
{
    const TextMessage textMessage =
        m_server->engine()->textMessageEngine()->textMessageByTextMessageId(event.textMessageId());
    if (textMessage.isNull()) {
        qCritical().noquote() << EngineText::textMessageNotFound(event.textMessageId());
        return;
    }
    TcpConnectionFinder(m_server).connectionsOfRoomMembers(textMessage.roomId()).sendToClients(
        AttachmentDeletedEvent(event.attachmentId()));
}

void EngineEventHandler::sendUserPictureChanged(qint64 userId)
{
    UserPicture userPicture = m_server->engine()->userPictureEngine()->userPictureByUserId(userId);
    // A picture that is gone reaches the clients as a picture without image data.
    if (userPicture.isNull())
        userPicture = UserPicture(userId, QByteArray(), UserPictureProperties(), 0, 0);
    TcpConnectionFinder(m_server).connectionsOfUsersRelatedTo(userId).sendToClients(
        UserPictureChangedEvent(userPicture));
}

void EngineEventHandler::sendRoomPictureChanged(qint64 roomId, bool isDeleted)
{
    RoomPicture roomPicture;
    if (!isDeleted)
        roomPicture = m_server->engine()->roomPictureEngine()->roomPictureByRoomId(roomId);
    if (roomPicture.isNull())
        roomPicture = RoomPicture(roomId, QByteArray(), RoomPictureProperties(), 0, 0);
    TcpConnectionFinder(m_server).connectionsOfRoomMembers(roomId).sendToClients(RoomPictureChangedEvent(roomPicture));
}

void EngineEventHandler::endUserSessionsLater(qint64 userId)
{
    // The sessions that the change concerns are those there now: one that a login makes later in the turn, with
    // the new password say, stays. They end only once the change is committed; a change rolled back ends none.
    // Their stored snapshots go in the change's own transaction (the user engine removes them); until they end,
    // no save of the preserver writes them back.
    QList<QPointer<UserSession>> sessions;
    for (UserSession *session : m_server->userSessionPool()->allByUserId(userId)) {
        session->markEnding();
        sessions.append(session);
    }
    if (sessions.isEmpty())
        return;
    UserSessionPool *pool = m_server->userSessionPool();
    CommitGate::afterCommit(
        [sessions, pool] {
            // The session as the timer's context: a session that ends meanwhile is skipped. Its media stop now:
            // the delay is for the change's answer on the TCP connections, and a call has none to wait for.
            for (const QPointer<UserSession> &session : sessions) {
                if (!session)
                    continue;
                emit pool->userSessionEndingCommitted(session.data());
                QTimer::singleShot(kUserSessionEndDelayMsec, session.data(), &QObject::deleteLater);
            }
        },
        [sessions] {
            // The rolled-back change ends nothing; the snapshots it removed are back with the rollback.
            for (const QPointer<UserSession> &session : sessions) {
                if (session)
                    session->unmarkEnding();
            }
        });
}

bool EngineEventHandler::isEligibleForTextMessagePushNotification(UserSession *userSession,
                                                                   const TextMessage &textMessage)
{
    // A session that is ending gets nothing from the change that ends it on, a push to its device no more than an
    // event on its connection.
    if (userSession->isEnding() || userSession->clientDeviceToken().isEmpty())
        return false;
    const qint64 userId = userSession->userId();
    if (userId == textMessage.userId())
        return false;
    Engine *engine = m_server->engine();
    const UserToRoomRelation relation =
        engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(userId, textMessage.roomId());
    if (relation.isNull()) {
        qCritical().noquote() << EngineText::userToRoomRelationNotFound(userId, textMessage.roomId());
        return false;
    }
    if (relation.properties().isNotificationsMuted())
        return false;
    if (engine->userEngine()->userByUserId(userId).isNull()) {
        qCritical().noquote() << EngineText::userNotFound(userId);
        return false;
    }
    const UserPushNotificationOptions &options = userSession->userPushNotificationOptions();
    if (!options.isPushNotificationsEnabled())
        return false;
    // The statuses are a sorted set: the look-up bisects.
    return options.presenceStatusesWithPushEnabled().contains(
        m_server->presenceStatusManager()->finalPresenceStatus(userId));
}
