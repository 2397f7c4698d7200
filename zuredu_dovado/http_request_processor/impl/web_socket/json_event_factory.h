#pragma once

// Turns one engine event into the WebSocket events of every browser that may see it: only the members of a room at
// that moment (and, for a deleted room, the members the deletion names) hear of it. The members of the event's
// rooms are looked up once; a payload that does not depend on who reads it (the messages of a room, a deletion) is
// built and put into text once for everyone who receives it, and a room's own JSON once per distinct reader's view
// of it. Every lookup goes through the engine; nothing is kept beyond the engine event.

#include "web_socket/json_event.h"

#include "json/json_forms.h"

#include "flat_set.h"
#include "room.h"
#include "text_message.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

class Engine;
class EngineEvent;

namespace http_request_processor_impl {

class JsonEventFactory
{
public:
    // The factory lives no longer than the event it is given.
    JsonEventFactory(Engine *engine, const EngineEvent &event);

    // Of the users given (each once), those the event has something for, in the order given.
    QList<qint64> recipientsAmong(const QList<qint64> &userIds) const;

    // The events for the user, in the order they are to be sent; empty for kinds the browser does not follow and
    // for users who may not see them.
    JsonEventList eventsFor(qint64 userId);
    // The same as texts; equal events are one shared text.
    QStringList textsFor(qint64 userId);
    // The same as WebSocket frames, each event's built once and shared by everyone who receives it.
    QList<QByteArray> framesFor(qint64 userId);

private:
    // An event with its text and frames, built once.
    struct Payload {
        JsonEvent event;
        QString text;
        QByteArray frames;

        static Payload of(const JsonEvent &event);
    };
    using PayloadList = QList<Payload>;
    // Adds an event of the type carrying the messages, unless there are none.
    static void appendMessages(JsonEventType type, const QJsonArray &messages, PayloadList *payloads);

    // What the event says to readers who see exactly a given subset of its rooms.
    struct Content {
        PayloadList payloads;
        // The rooms whose RoomUpdated follows, in order.
        QList<qint64> updatedRoomIds;
    };

    // The rooms whose membership decides what a reader is told, with their members.
    void addRoom(qint64 roomId);
    // The message's room and its parent's.
    void addRoomsOf(const TextMessage &textMessage);
    // One byte per room of the event: whether the user is a member.
    QByteArray visibilityOf(qint64 userId) const;
    bool sees(const QByteArray &visibility, qint64 roomId) const;

    PayloadList payloadsFor(qint64 userId);
    const Content &contentFor(const QByteArray &visibility);
    Content buildContent(const QByteArray &visibility);
    Content textMessagesCreated(const QByteArray &visibility);
    Content textMessagesUpdated(const QByteArray &visibility);
    Content textMessageDeleted(const QByteArray &visibility);
    Content textMessageOfAttachment(const QByteArray &visibility);
    // The user's RoomUpdated (or RoomCreated) of each room, built once per room and distinct view.
    void appendRooms(JsonEventType type, const QList<qint64> &roomIds, qint64 userId, PayloadList *payloads);

    QJsonObject textMessageJson(const TextMessage &textMessage);
    // Null when the message does not exist; looked up once per event.
    const TextMessage &textMessageById(qint64 textMessageId);

    Engine *m_engine;
    const EngineEvent &m_event;
    // Whether the browser follows the event's kind at all.
    bool m_isFollowed = false;
    // The message of an attachment event, when the browser is told of it.
    qint64 m_attachmentTextMessageId = 0;

    QList<qint64> m_roomIds;
    QList<FlatSet<qint64>> m_roomMembers;
    QHash<qint64, TextMessage> m_textMessages;
    QHash<qint64, QJsonObject> m_textMessageJson;
    QHash<QByteArray, Content> m_contents;
    // Per room: its record and latest message (looked up once), and the payload of each view.
    struct RoomPayloads {
        Room room;
        TextMessage latestTextMessage;
        QHash<RoomReaderView, Payload> byView;
    };
    QHash<qint64, RoomPayloads> m_roomPayloads;
};

} // namespace http_request_processor_impl
