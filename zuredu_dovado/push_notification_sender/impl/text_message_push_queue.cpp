/*
 * Delays pushes in a map keyed by due time and weeds them out as engine events arrive. enqueue()
 * adds an entry, the timer's tick moves the due ones to the client, and onEngineEvent() removes
 * those whose message was read or deleted in between. An event that names its messages is matched
 * against the entries directly; the others make the queue look its pending messages up in the
 * engine. Once an entry has been handed to the client, no event can withdraw it from here.
 */
#include "text_message_push_queue.h"

#include "push_notification_client.h"

#include "engine.h"
#include "engine_event.h"
#include "green_timer.h"
#include "text_message_engine.h"
#include "text_message_engine_events.h"

#include <QDateTime>
#include <QHash>

namespace push_notification_sender_impl {

namespace {

// The due times are checked only on ticks, so a push can leave about half a second after it is
// due.
constexpr qint64 kTickMs = 500;

} // namespace

TextMessagePushQueue::TextMessagePushQueue(Engine *engine, PushNotificationClient *client, qint64 delayMs,
                                           QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_client(client)
    , m_delayMs(delayMs)
    , m_timer(new GreenTimer(this))
{
    connect(m_engine, &Engine::committedEngineEvent, this, &TextMessagePushQueue::onEngineEvent);
    connect(m_timer, &GreenTimer::timeout, this, &TextMessagePushQueue::sendPendingNotifications);
    m_timer->setInterval(kTickMs);
    m_timer->start();
}

void TextMessagePushQueue::enqueue(const TextMessagePushPayload &payload, const PushNotificationRecipient &recipient)
{
    // The map allows equal keys, so pushes queued within the same millisecond do not replace each
    // other.
    m_pending.insert(QDateTime::currentMSecsSinceEpoch() + m_delayMs, Entry{payload, recipient});
}

void TextMessagePushQueue::sendPendingNotifications()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The first key greater than now: with keys 1000, 1500 and 1501 at time 1500, the first two
    // are due.
    const auto firstNotDue = m_pending.upperBound(now);
    // Taken out before sending: a send never re-enters the queue, but the map stays consistent if it ever did.
    QList<Entry> due;
    for (auto it = m_pending.begin(); it != firstNotDue; it = m_pending.erase(it))
        due.append(std::move(it.value()));
    for (const Entry &entry : due)
        m_client->sendTextMessagePushNotification(entry.payload, entry.recipient);
}

// Walks the live map, so the predicate must not add or remove entries itself. The definition can
// stay in this file because only members defined here call it.
template <typename Predicate>
void TextMessagePushQueue::removeIf(Predicate predicate)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (predicate(it.value()))
            it = m_pending.erase(it);
        else
            ++it;
    }
}

void TextMessagePushQueue::removeReadBy(qint64 userId)
{
    // The event names only the reader: the reader's pending messages are looked up, each once.
    QHash<qint64, bool> isGone;
    removeIf([&](const Entry &entry) {
        // Tested first, so the engine is asked only about messages queued for this reader.
        if (entry.payload.recipientUserId() != userId)
            return false;
        const qint64 textMessageId = entry.payload.textMessageId();
        auto found = isGone.constFind(textMessageId);
        // Several entries can share a message, for instance one per device of the reader; the
        // first lookup answers for the rest. A message that no longer exists counts as gone too.
        if (found == isGone.constEnd()) {
            const TextMessage textMessage = m_engine->textMessageEngine()->textMessageByTextMessageId(textMessageId);
            found = isGone.insert(textMessageId, textMessage.isNull()
                                                     || textMessage.properties().textMessageReadTimestamps().contains(
                                                         userId));
        }
        return found.value();
    });
}

void TextMessagePushQueue::removeDeleted()
{
    // One lookup per message id, however many recipients wait for it.
    QHash<qint64, bool> isGone;
    removeIf([&](const Entry &entry) {
        const qint64 textMessageId = entry.payload.textMessageId();
        auto found = isGone.constFind(textMessageId);
        if (found == isGone.constEnd()) {
            found = isGone.insert(textMessageId,
                                  m_engine->textMessageEngine()->textMessageByTextMessageId(textMessageId).isNull());
        }
        return found.value();
    });
}

void TextMessagePushQueue::onEngineEvent(const EngineEvent &engineEvent)
{
    // With nothing pending, no event can matter, and the walks and lookups are spared.
    if (m_pending.isEmpty())
        return;
    switch (engineEvent.type().toInt()) {
    case EngineEventType::TextMessagesUpdated: {
        // The cast is unchecked: each case label must stay matched to its event class.
        const auto &event = static_cast<const TextMessagesUpdatedEngineEvent &>(engineEvent);
        for (const TextMessage &textMessage : event.textMessages().textMessages()) {
            const TextMessageReadTimestamps &readers = textMessage.properties().textMessageReadTimestamps();
            if (readers.isEmpty())
                continue;
            // Message and recipient must both match: if message 7 waits for users 1 and 2 and only
            // user 2 has read it, user 1's push stays.
            removeIf([&](const Entry &entry) {
                return entry.payload.textMessageId() == textMessage.textMessageId()
                    && readers.contains(entry.payload.recipientUserId());
            });
        }
        break;
    }
    case EngineEventType::TextMessagesMarkedAsRead:
        removeReadBy(static_cast<const TextMessagesMarkedAsReadEngineEvent &>(engineEvent).userId());
        break;
    case EngineEventType::TextMessageDeleted: {
        const qint64 textMessageId =
            static_cast<const TextMessageDeletedEngineEvent &>(engineEvent).deletedTextMessage().textMessageId();
        // A deleted message loses its entries for all recipients, read or not.
        removeIf([&](const Entry &entry) { return entry.payload.textMessageId() == textMessageId; });
        break;
    }
    // These delete messages without an event per message.
    case EngineEventType::ChatHistoryCleared:
    case EngineEventType::RoomDeleted:
    case EngineEventType::UserDeleted:
        removeDeleted();
        break;
    default:
        break;
    }
}

} // namespace push_notification_sender_impl
