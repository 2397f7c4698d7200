#pragma once

// Holds each text-message push for a few seconds before it goes out, so that a recipient who reads the message in
// the meantime (on another device, or by opening it at once) gets no notification for it. A pending push is dropped
// when its recipient marks the message read by any path, and when the message is deleted (alone, with its room's
// history, its room or its author). It hears of reads and deletions once they are committed, in their order among
// the committed creations that queue the pushes: a read that is rolled back withdraws nothing.
//
// The entries are ordered by due time: a tick finds the due prefix by one search and removes from the front. A
// read mark of a whole message walks the pending entries once.
//
// Main thread only.

#include "push_payloads.h"

#include <QMultiMap>
#include <QObject>

class Engine;
class EngineEvent;
class GreenTimer;

namespace push_notification_sender_impl {

class PushNotificationClient;

class TextMessagePushQueue : public QObject
{
    Q_OBJECT

public:
    TextMessagePushQueue(Engine *engine, PushNotificationClient *client, qint64 delayMs, QObject *parent);

    // Due delayMs from now. Of entries due at the same time, the one added last goes first.
    void enqueue(const TextMessagePushPayload &payload, const PushNotificationRecipient &recipient);

    qsizetype pendingCount() const { return m_pending.size(); }

public slots:
    // Sends every entry that is due.
    void sendPendingNotifications();
    void onEngineEvent(const EngineEvent &engineEvent);

private:
    struct Entry
    {
        TextMessagePushPayload payload;
        PushNotificationRecipient recipient;
    };

    template <typename Predicate>
    void removeIf(Predicate predicate);
    void removeReadBy(qint64 userId);
    void removeDeleted();

    Engine *m_engine;
    PushNotificationClient *m_client;
    qint64 m_delayMs;
    // Due time (UTC milliseconds since the epoch) to the push.
    QMultiMap<qint64, Entry> m_pending;
    GreenTimer *m_timer;
};

} // namespace push_notification_sender_impl
