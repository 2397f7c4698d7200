#include "web_socket/json_event_factory.h"

#include "json/json_forms.h"

#include "attachment_engine.h"
#include "attachment_engine_events.h"
#include "engine.h"
#include "engine_event.h"
#include "room_engine.h"
#include "room_engine_events.h"
#include "rooms_display_names_watcher.h"
#include "text_message_engine.h"
#include "text_message_engine_events.h"
#include "unread_text_messages_summary.h"
#include "user_to_room_relation_engine.h"

#include <QJsonArray>

namespace http_request_processor_impl {

namespace {

QJsonObject messagesData(const QJsonArray &messages)
{
    QJsonObject data;
    data.insert(QLatin1String("messages"), messages);
    return data;
}

QJsonObject roomData(const QJsonObject &room)
{
    QJsonObject data;
    data.insert(QLatin1String("room"), room);
    return data;
}

} // namespace

JsonEventList JsonEventFactory::eventsFor(const EngineEvent &event) const
{
    switch (event.type().value()) {
    case EngineEventType::RoomCreated:
        return roomEvent(JsonEventType::RoomCreated, static_cast<const RoomCreatedEngineEvent &>(event).roomId());
    case EngineEventType::RoomUpdated:
        return roomEvent(JsonEventType::RoomUpdated, static_cast<const RoomUpdatedEngineEvent &>(event).roomId());
    case EngineEventType::RoomDeleted: {
        // The memberships are gone by now: the deletion itself names the members it concerned.
        const auto &deleted = static_cast<const RoomDeletedEngineEvent &>(event);
        if (!deleted.usersToNotify().contains(m_userId))
            return {};
        QJsonObject data;
        data.insert(QLatin1String("roomId"), deleted.roomId());
        return {JsonEvent(JsonEventType::RoomDeleted, data)};
    }
    case EngineEventType::TextMessagesCreated:
        return textMessagesCreated(event);
    case EngineEventType::TextMessagesUpdated:
        return textMessagesUpdated(event);
    case EngineEventType::TextMessageDeleted:
        return textMessageDeleted(event);
    case EngineEventType::AttachmentUpdated: {
        // A browser learns of an attachment when it can be downloaded.
        const Attachment &attachment = static_cast<const AttachmentUpdatedEngineEvent &>(event).attachment();
        if (attachment.attachmentState() != AttachmentState(AttachmentState::ReadyForDownloadFromServerToClient))
            return {};
        return textMessageOfAttachment(attachment.textMessageId());
    }
    case EngineEventType::AttachmentDeleted:
        return textMessageOfAttachment(static_cast<const AttachmentDeletedEngineEvent &>(event).textMessageId());
    default:
        return {};
    }
}

bool JsonEventFactory::canSeeRoom(qint64 roomId, Visibility *visibility) const
{
    const auto found = visibility->constFind(roomId);
    if (found != visibility->cend())
        return found.value();
    // The user's own membership, found by its key: with a thousand browsers following one room, copying the
    // room's member list for each of them would cost more than building their events.
    const bool canSee =
        !m_engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(m_userId, roomId).isNull();
    visibility->insert(roomId, canSee);
    return canSee;
}

QJsonObject JsonEventFactory::roomJson(qint64 roomId, const UnreadTextMessagesSummary &summary) const
{
    const Room room = m_engine->roomEngine()->roomByRoomId(roomId);
    if (room.isNull())
        return {};
    return roomToJson(room, m_engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(m_userId, roomId),
                      RoomsDisplayNamesWatcher::instance(m_engine)->roomDisplayName(roomId, m_userId),
                      summary.unreadTextMessageCount(roomId),
                      m_engine->textMessageEngine()->latestTopLevelTextMessageByRoomId(roomId));
}

QJsonObject JsonEventFactory::textMessageJson(const TextMessage &textMessage) const
{
    TextMessageEngine *textMessages = m_engine->textMessageEngine();
    // Only a top-level message has a discussion; asking for the discussion of any other is an error.
    const qint64 commentCount = textMessage.isDiscussionTextMessage()
        ? 0
        : textMessages->discussionTextMessageIdsByTopLevelTextMessageId(textMessage.textMessageId()).size();
    return textMessageToJson(
        textMessage,
        m_engine->attachmentEngine()->attachmentsByTextMessageId(textMessage.textMessageId()).attachments(),
        commentCount);
}

QJsonObject JsonEventFactory::textMessageJsonById(qint64 textMessageId, Visibility *visibility) const
{
    const TextMessage textMessage = m_engine->textMessageEngine()->textMessageByTextMessageId(textMessageId);
    if (textMessage.isNull() || !canSeeRoom(textMessage.roomId(), visibility))
        return {};
    return textMessageJson(textMessage);
}

void JsonEventFactory::appendRoomsUpdated(const QList<qint64> &roomIds, JsonEventList *events) const
{
    if (roomIds.isEmpty())
        return;
    const UnreadTextMessagesSummary summary =
        m_engine->textMessageEngine()->unreadTextMessagesSummaryByUserId(m_userId);
    for (qint64 roomId : roomIds) {
        const QJsonObject room = roomJson(roomId, summary);
        if (!room.isEmpty())
            events->append(JsonEvent(JsonEventType::RoomUpdated, roomData(room)));
    }
}

JsonEventList JsonEventFactory::roomEvent(JsonEventType type, qint64 roomId) const
{
    Visibility visibility;
    if (!canSeeRoom(roomId, &visibility))
        return {};
    const QJsonObject room =
        roomJson(roomId, m_engine->textMessageEngine()->unreadTextMessagesSummaryByUserId(m_userId));
    if (room.isEmpty())
        return {};
    return {JsonEvent(type, roomData(room))};
}

JsonEventList JsonEventFactory::textMessagesCreated(const EngineEvent &event) const
{
    const auto &created = static_cast<const TextMessagesCreatedEngineEvent &>(event);
    Visibility visibility;
    QJsonArray createdMessages;
    QJsonArray parents;
    QList<qint64> roomIds;
    for (const TextMessage &textMessage : created.textMessages().textMessages()) {
        if (!canSeeRoom(textMessage.roomId(), &visibility))
            continue;
        createdMessages.append(textMessageJson(textMessage));
        if (textMessage.parentTextMessageId() != 0) {
            // The parent's comment count has grown.
            const QJsonObject parent = textMessageJsonById(textMessage.parentTextMessageId(), &visibility);
            if (!parent.isEmpty())
                parents.append(parent);
        }
        if (!roomIds.contains(textMessage.roomId()))
            roomIds.append(textMessage.roomId());
    }
    JsonEventList events;
    if (!createdMessages.isEmpty())
        events.append(JsonEvent(JsonEventType::TextMessagesCreated, messagesData(createdMessages)));
    if (!parents.isEmpty())
        events.append(JsonEvent(JsonEventType::TextMessagesUpdated, messagesData(parents)));
    // The rooms' latest message and unread count follow.
    appendRoomsUpdated(roomIds, &events);
    return events;
}

JsonEventList JsonEventFactory::textMessagesUpdated(const EngineEvent &event) const
{
    const auto &updated = static_cast<const TextMessagesUpdatedEngineEvent &>(event);
    Visibility visibility;
    QJsonArray messages;
    QList<qint64> roomIds;
    for (const TextMessage &textMessage : updated.textMessages().textMessages()) {
        if (!canSeeRoom(textMessage.roomId(), &visibility))
            continue;
        messages.append(textMessageJson(textMessage));
        if (!roomIds.contains(textMessage.roomId()))
            roomIds.append(textMessage.roomId());
    }
    JsonEventList events;
    if (!messages.isEmpty())
        events.append(JsonEvent(JsonEventType::TextMessagesUpdated, messagesData(messages)));
    appendRoomsUpdated(roomIds, &events);
    return events;
}

JsonEventList JsonEventFactory::textMessageDeleted(const EngineEvent &event) const
{
    const TextMessage &deleted = static_cast<const TextMessageDeletedEngineEvent &>(event).deletedTextMessage();
    Visibility visibility;
    if (!canSeeRoom(deleted.roomId(), &visibility))
        return {};
    QJsonObject data;
    data.insert(QLatin1String("roomId"), deleted.roomId());
    data.insert(QLatin1String("messageId"), deleted.textMessageId());
    data.insert(QLatin1String("parentMessageId"), deleted.parentTextMessageId());
    JsonEventList events = {JsonEvent(JsonEventType::TextMessageDeleted, data)};
    if (deleted.parentTextMessageId() != 0) {
        const QJsonObject parent = textMessageJsonById(deleted.parentTextMessageId(), &visibility);
        if (!parent.isEmpty())
            events.append(JsonEvent(JsonEventType::TextMessagesUpdated, messagesData(QJsonArray{parent})));
    }
    appendRoomsUpdated({deleted.roomId()}, &events);
    return events;
}

JsonEventList JsonEventFactory::textMessageOfAttachment(qint64 textMessageId) const
{
    Visibility visibility;
    const QJsonObject message = textMessageJsonById(textMessageId, &visibility);
    if (message.isEmpty())
        return {};
    return {JsonEvent(JsonEventType::TextMessagesUpdated, messagesData(QJsonArray{message}))};
}

} // namespace http_request_processor_impl
