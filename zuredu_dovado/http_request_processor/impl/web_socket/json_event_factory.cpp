/*
 * Turns one engine event into the JSON events each user may see, sharing the work between users
 * who see the same. The constructor settles which rooms the event concerns and takes their member
 * sets, by which recipientsAmong() filters users. For one user, payloadsFor() reduces membership
 * to a visibility string, fetches or builds the content shared by that string, and adds the room
 * events that depend on the reader. eventsFor(), textsFor() and framesFor() hand out those
 * payloads in three forms. Lookups and results are cached and not refreshed here, so a factory
 * serves a single event.
 */
#include "web_socket/json_event_factory.h"

#include "web_socket/web_socket_frames.h"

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

#include <optional>
#include <utility>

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

const char VisibleRoom = '1';
const char HiddenRoom = '0';

} // namespace

// The rooms are collected once, here; later calls only compare users with the member sets. An
// event kind the switch does not list leaves m_roomIds empty, so it has no recipients and yields
// no payloads.
JsonEventFactory::JsonEventFactory(Engine *engine, const EngineEvent &event)
    : m_engine(engine)
    , m_event(event)
{
    switch (event.type().value()) {
    case EngineEventType::RoomCreated:
        addRoom(static_cast<const RoomCreatedEngineEvent &>(event).roomId());
        break;
    case EngineEventType::RoomUpdated:
        addRoom(static_cast<const RoomUpdatedEngineEvent &>(event).roomId());
        break;
    case EngineEventType::RoomDeleted: {
        // The memberships are gone by now: the deletion itself names the members it concerned, who stand for the
        // room's members here.
        const auto &deleted = static_cast<const RoomDeletedEngineEvent &>(event);
        m_roomIds.append(deleted.roomId());
        m_roomMembers.append(FlatSet<qint64>(deleted.usersToNotify()));
        break;
    }
    case EngineEventType::TextMessagesCreated:
        for (const TextMessage &textMessage :
             static_cast<const TextMessagesCreatedEngineEvent &>(event).textMessages().textMessages())
            addRoomsOf(textMessage);
        break;
    // Only the message's own room counts, as textMessagesUpdated() sends no parent. Creation and
    // deletion go through addRoomsOf() because they also change the parent's comment count.
    case EngineEventType::TextMessagesUpdated:
        for (const TextMessage &textMessage :
             static_cast<const TextMessagesUpdatedEngineEvent &>(event).textMessages().textMessages())
            addRoom(textMessage.roomId());
        break;
    case EngineEventType::TextMessageDeleted: {
        addRoomsOf(static_cast<const TextMessageDeletedEngineEvent &>(event).deletedTextMessage());
        break;
    }
    case EngineEventType::AttachmentUpdated: {
        // A browser learns of an attachment when it can be downloaded.
        const Attachment &attachment = static_cast<const AttachmentUpdatedEngineEvent &>(event).attachment();
        // In any other state the id stays 0, so no room is added and the event reaches nobody.
        if (attachment.attachmentState() == AttachmentState(AttachmentState::ReadyForDownloadFromServerToClient))
            m_attachmentTextMessageId = attachment.textMessageId();
        break;
    }
    case EngineEventType::AttachmentDeleted:
        m_attachmentTextMessageId = static_cast<const AttachmentDeletedEngineEvent &>(event).textMessageId();
        break;
    default:
        break;
    }
    if (m_attachmentTextMessageId != 0) {
        const TextMessage &textMessage = textMessageById(m_attachmentTextMessageId);
        if (!textMessage.isNull())
            addRoom(textMessage.roomId());
    }
}

// Keeps m_roomIds and m_roomMembers parallel: visibilityOf() and sees() rely on one index fitting
// both. The early return stops a room from taking two positions, as when a comment and its parent
// share a room. Members are read at this moment, so a later change of membership does not alter
// whom this factory serves.
void JsonEventFactory::addRoom(qint64 roomId)
{
    if (m_roomIds.contains(roomId))
        return;
    m_roomIds.append(roomId);
    m_roomMembers.append(m_engine->userToRoomRelationEngine()->userIdsByRoomId(roomId));
}

void JsonEventFactory::appendMessages(JsonEventType type, const QJsonArray &messages, PayloadList *payloads)
{
    if (!messages.isEmpty())
        payloads->append(Payload::of(JsonEvent(type, messagesData(messages))));
}

void JsonEventFactory::addRoomsOf(const TextMessage &textMessage)
{
    addRoom(textMessage.roomId());
    if (textMessage.parentTextMessageId() == 0)
        return;
    const TextMessage &parent = textMessageById(textMessage.parentTextMessageId());
    if (!parent.isNull())
        addRoom(parent.roomId());
}

// Keeps the order of userIds, and the break adds an entry once even if the user is in several of
// the rooms. Being listed does not promise an event: a user who is only in the room of a deleted
// comment's parent passes here, yet textMessageDeleted() gives them nothing.
QList<qint64> JsonEventFactory::recipientsAmong(const QList<qint64> &userIds) const
{
    QList<qint64> recipients;
    if (m_roomIds.isEmpty())
        return recipients;
    for (qint64 userId : userIds) {
        for (const FlatSet<qint64> &members : m_roomMembers) {
            if (members.contains(userId)) {
                recipients.append(userId);
                break;
            }
        }
    }
    return recipients;
}

// Writes one byte per room in m_roomIds order: with rooms 7 and 9 and a user who is only in 9, the
// result is "01". It is the key into m_contents, so users with equal strings share one content.
QByteArray JsonEventFactory::visibilityOf(qint64 userId) const
{
    QByteArray visibility(m_roomIds.size(), HiddenRoom);
    for (qsizetype i = 0; i < m_roomIds.size(); ++i) {
        if (m_roomMembers.at(i).contains(userId))
            visibility[i] = VisibleRoom;
    }
    return visibility;
}

bool JsonEventFactory::sees(const QByteArray &visibility, qint64 roomId) const
{
    // A room the constructor did not collect gives -1 and counts as unseen; the index test must
    // come first because at() needs a valid position.
    const qsizetype index = m_roomIds.indexOf(roomId);
    return index >= 0 && visibility.at(index) == VisibleRoom;
}

JsonEventFactory::Payload JsonEventFactory::Payload::of(const JsonEvent &event)
{
    // The frames must be made before text is moved into the payload. Storing both forms lets the
    // readers of a shared payload reuse one serialisation.
    QString text = event.toString();
    QByteArray frames = webSocketTextFrames(text);
    return Payload{event, std::move(text), std::move(frames)};
}

JsonEventList JsonEventFactory::eventsFor(qint64 userId)
{
    JsonEventList events;
    for (const Payload &payload : payloadsFor(userId))
        events.append(payload.event);
    return events;
}

QStringList JsonEventFactory::textsFor(qint64 userId)
{
    QStringList texts;
    for (const Payload &payload : payloadsFor(userId))
        texts.append(payload.text);
    return texts;
}

QList<QByteArray> JsonEventFactory::framesFor(qint64 userId)
{
    QList<QByteArray> frames;
    for (const Payload &payload : payloadsFor(userId))
        frames.append(payload.frames);
    return frames;
}

JsonEventFactory::PayloadList JsonEventFactory::payloadsFor(qint64 userId)
{
    const QByteArray visibility = visibilityOf(userId);
    // This also guards buildContent(), whose constFirst() calls need a non-empty m_roomIds: a
    // visible room can only be marked when there is at least one.
    if (!visibility.contains(VisibleRoom))
        return {};
    const Content &content = contentFor(visibility);
    // A copy, because the room payloads appended below depend on the reader and must not get into
    // the cached content. They come last, so the browser learns of the messages before the room's
    // new state.
    PayloadList payloads = content.payloads;
    const JsonEventType roomType = m_event.type().value() == EngineEventType::RoomCreated ? JsonEventType::RoomCreated
                                                                                          : JsonEventType::RoomUpdated;
    appendRooms(roomType, content.updatedRoomIds, userId, &payloads);
    return payloads;
}

// Builds once per distinct visibility: readers with "10", "10" and "11" cause two builds. An empty
// content is cached as well.
const JsonEventFactory::Content &JsonEventFactory::contentFor(const QByteArray &visibility)
{
    auto found = m_contents.constFind(visibility);
    if (found == m_contents.cend())
        found = m_contents.insert(visibility, buildContent(visibility));
    return found.value();
}

JsonEventFactory::Content JsonEventFactory::buildContent(const QByteArray &visibility)
{
    switch (m_event.type().value()) {
    case EngineEventType::RoomCreated:
    case EngineEventType::RoomUpdated:
        // The room's own JSON is the reader's.
        return Content{{}, {m_roomIds.constFirst()}};
    case EngineEventType::RoomDeleted: {
        QJsonObject data;
        data.insert(QLatin1String("roomId"), m_roomIds.constFirst());
        const JsonEvent event(JsonEventType::RoomDeleted, data);
        return Content{{Payload::of(event)}, {}};
    }
    case EngineEventType::TextMessagesCreated:
        return textMessagesCreated(visibility);
    case EngineEventType::TextMessagesUpdated:
        return textMessagesUpdated(visibility);
    case EngineEventType::TextMessageDeleted:
        return textMessageDeleted(visibility);
    case EngineEventType::AttachmentUpdated:
    case EngineEventType::AttachmentDeleted:
        return textMessageOfAttachment(visibility);
    default:
        return {};
    }
}

// Saves work on three levels: the room and its latest top-level message are read once per factory,
// the unread summary at most once per call and only when an existing room needs it, and the JSON
// is built once per distinct reader view. The type is not part of the cache key; that holds
// because payloadsFor() derives it from m_event alone, so it is the same in every call.
void JsonEventFactory::appendRooms(JsonEventType type, const QList<qint64> &roomIds, qint64 userId,
                                   PayloadList *payloads)
{
    if (roomIds.isEmpty())
        return;
    std::optional<UnreadTextMessagesSummary> summary;
    for (qint64 roomId : roomIds) {
        auto roomPayloads = m_roomPayloads.find(roomId);
        if (roomPayloads == m_roomPayloads.end()) {
            const Room room = m_engine->roomEngine()->roomByRoomId(roomId);
            roomPayloads = m_roomPayloads.insert(
                roomId,
                RoomPayloads{room,
                             room.isNull() ? TextMessage()
                                           : m_engine->textMessageEngine()->latestTopLevelTextMessageByRoomId(roomId),
                             {}});
        }
        // A room that no longer exists is left out.
        if (roomPayloads->room.isNull())
            continue;
        if (!summary)
            summary = m_engine->textMessageEngine()->unreadTextMessagesSummaryByUserId(userId);
        const RoomReaderView view =
            roomReaderView(m_engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(userId, roomId),
                           RoomsDisplayNamesWatcher::instance(m_engine)->roomDisplayName(roomId, userId),
                           summary->unreadTextMessageCount(roomId));
        // If ten members have equal views, the first one's call builds the JSON and frames and the
        // other nine reuse them.
        auto payload = roomPayloads->byView.constFind(view);
        if (payload == roomPayloads->byView.cend()) {
            const JsonEvent event(type,
                                  roomData(roomToJson(roomPayloads->room, view, roomPayloads->latestTextMessage)));
            payload = roomPayloads->byView.insert(view, Payload::of(event));
        }
        payloads->append(payload.value());
    }
}

// A null result is cached too, so callers test isNull(). The reference points into the cache:
// finish with it before the next lookup, which may insert another entry.
const TextMessage &JsonEventFactory::textMessageById(qint64 textMessageId)
{
    auto found = m_textMessages.constFind(textMessageId);
    if (found == m_textMessages.cend())
        found = m_textMessages.insert(textMessageId,
                                      m_engine->textMessageEngine()->textMessageByTextMessageId(textMessageId));
    return found.value();
}

// Cached by message id, so the comment count is the one found at first use, and a parent of two
// new comments is converted once.
QJsonObject JsonEventFactory::textMessageJson(const TextMessage &textMessage)
{
    const auto found = m_textMessageJson.constFind(textMessage.textMessageId());
    if (found != m_textMessageJson.cend())
        return found.value();
    TextMessageEngine *textMessages = m_engine->textMessageEngine();
    // Only a top-level message has a discussion; asking for the discussion of any other is an error.
    const qint64 commentCount = textMessage.isDiscussionTextMessage()
        ? 0
        : textMessages->discussionTextMessageIdsByTopLevelTextMessageId(textMessage.textMessageId()).size();
    const QJsonObject json = textMessageToJson(
        textMessage,
        m_engine->attachmentEngine()->attachmentsByTextMessageId(textMessage.textMessageId()).attachments(),
        commentCount);
    m_textMessageJson.insert(textMessage.textMessageId(), json);
    return json;
}

// With comment 12 under message 5, both in room 7, a member gets TextMessagesCreated with 12,
// TextMessagesUpdated with 5, then RoomUpdated for 7. The comment's own room decides first: a
// reader who sees only the parent's room gets none of these.
JsonEventFactory::Content JsonEventFactory::textMessagesCreated(const QByteArray &visibility)
{
    const auto &created = static_cast<const TextMessagesCreatedEngineEvent &>(m_event);
    QJsonArray createdMessages;
    QJsonArray parents;
    Content content;
    for (const TextMessage &textMessage : created.textMessages().textMessages()) {
        if (!sees(visibility, textMessage.roomId()))
            continue;
        createdMessages.append(textMessageJson(textMessage));
        if (textMessage.parentTextMessageId() != 0) {
            // The parent's comment count has grown.
            const TextMessage &parent = textMessageById(textMessage.parentTextMessageId());
            if (!parent.isNull() && sees(visibility, parent.roomId()))
                parents.append(textMessageJson(parent));
        }
        if (!content.updatedRoomIds.contains(textMessage.roomId()))
            content.updatedRoomIds.append(textMessage.roomId());
    }
    appendMessages(JsonEventType::TextMessagesCreated, createdMessages, &content.payloads);
    appendMessages(JsonEventType::TextMessagesUpdated, parents, &content.payloads);
    // The rooms' latest message and unread count follow.
    return content;
}

JsonEventFactory::Content JsonEventFactory::textMessagesUpdated(const QByteArray &visibility)
{
    const auto &updated = static_cast<const TextMessagesUpdatedEngineEvent &>(m_event);
    QJsonArray messages;
    Content content;
    for (const TextMessage &textMessage : updated.textMessages().textMessages()) {
        if (!sees(visibility, textMessage.roomId()))
            continue;
        messages.append(textMessageJson(textMessage));
        // A room's JSON is built from its latest message, so an edit of that message has to reach
        // the room event too; the test keeps it to one event per room.
        if (!content.updatedRoomIds.contains(textMessage.roomId()))
            content.updatedRoomIds.append(textMessage.roomId());
    }
    appendMessages(JsonEventType::TextMessagesUpdated, messages, &content.payloads);
    return content;
}

JsonEventFactory::Content JsonEventFactory::textMessageDeleted(const QByteArray &visibility)
{
    const TextMessage &deleted = static_cast<const TextMessageDeletedEngineEvent &>(m_event).deletedTextMessage();
    if (!sees(visibility, deleted.roomId()))
        return {};
    QJsonObject data;
    data.insert(QLatin1String("roomId"), deleted.roomId());
    data.insert(QLatin1String("messageId"), deleted.textMessageId());
    data.insert(QLatin1String("parentMessageId"), deleted.parentTextMessageId());
    const JsonEvent event(JsonEventType::TextMessageDeleted, data);
    Content content{{Payload::of(event)}, {deleted.roomId()}};
    if (deleted.parentTextMessageId() != 0) {
        const TextMessage &parent = textMessageById(deleted.parentTextMessageId());
        // Checked apart from the deleted message's room: with the message in room 7 and its parent
        // in room 9, a reader with "10" gets the deletion but no update of the parent.
        if (!parent.isNull() && sees(visibility, parent.roomId())) {
            const JsonEvent updated(JsonEventType::TextMessagesUpdated,
                                    messagesData(QJsonArray{textMessageJson(parent)}));
            content.payloads.append(Payload::of(updated));
        }
    }
    return content;
}

// Resends the whole message, whose JSON includes its attachments. No room is listed in the
// content, so no RoomUpdated follows. A message that no longer exists yields nothing.
JsonEventFactory::Content JsonEventFactory::textMessageOfAttachment(const QByteArray &visibility)
{
    if (m_attachmentTextMessageId == 0)
        return {};
    const TextMessage &textMessage = textMessageById(m_attachmentTextMessageId);
    if (textMessage.isNull() || !sees(visibility, textMessage.roomId()))
        return {};
    const JsonEvent event(JsonEventType::TextMessagesUpdated, messagesData(QJsonArray{textMessageJson(textMessage)}));
    return Content{{Payload::of(event)}, {}};
}

} // namespace http_request_processor_impl
