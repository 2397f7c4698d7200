#pragma once

// Turns engine events into the WebSocket events of one user: only rooms the user is a member of at that moment
// (and, for a deleted room, the members the deletion names) produce anything. Every lookup goes through the
// engine; nothing is cached between engine events.

#include "web_socket/json_event.h"

#include <QHash>
#include <QJsonObject>

class Engine;
class EngineEvent;
class TextMessage;
class UnreadTextMessagesSummary;

namespace http_request_processor_impl {

class JsonEventFactory
{
public:
    JsonEventFactory(qint64 userId, Engine *engine)
        : m_userId(userId)
        , m_engine(engine)
    {
    }

    qint64 userId() const { return m_userId; }

    // The events for the user, in the order they are to be sent; empty for kinds the browser does not follow.
    JsonEventList eventsFor(const EngineEvent &event) const;

private:
    // Room id to whether the user is a member, asked once per room and engine event.
    using Visibility = QHash<qint64, bool>;

    bool canSeeRoom(qint64 roomId, Visibility *visibility) const;
    // Empty when the room no longer exists.
    QJsonObject roomJson(qint64 roomId, const UnreadTextMessagesSummary &summary) const;
    QJsonObject textMessageJson(const TextMessage &textMessage) const;
    // Empty when the message does not exist or lies in a room the user cannot see.
    QJsonObject textMessageJsonById(qint64 textMessageId, Visibility *visibility) const;
    // One RoomUpdated per room, with one unread summary for them all.
    void appendRoomsUpdated(const QList<qint64> &roomIds, JsonEventList *events) const;

    JsonEventList roomEvent(JsonEventType type, qint64 roomId) const;
    JsonEventList textMessagesCreated(const EngineEvent &event) const;
    JsonEventList textMessagesUpdated(const EngineEvent &event) const;
    JsonEventList textMessageDeleted(const EngineEvent &event) const;
    JsonEventList textMessageOfAttachment(qint64 textMessageId) const;

    qint64 m_userId;
    Engine *m_engine;
};

} // namespace http_request_processor_impl
