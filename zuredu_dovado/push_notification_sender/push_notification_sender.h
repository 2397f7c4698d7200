#pragma once

// Push notifications to Android (FCM) and iOS (APNs) devices: one operation per push kind. Every call is fire and
// forget: nothing is reported back, failures reach only the log. Each operation first reads the server's push
// settings and does nothing while pushes are disabled for both platforms; an Android recipient is served only while
// Android pushes are enabled, an iOS one only while iOS pushes are, and any other client type never.
//
// Main thread only.

#include "push_notification_recipient.h"
#include "push_service_settings.h"
#include "text_message.h"

#include <QObject>

class Engine;

class PushNotificationSender : public QObject
{
public:
    // The one sender of the server, owned by parent; it needs only the engine.
    static PushNotificationSender *create(Engine *engine, QObject *parent);
    // The same with deployment values of its own (other push endpoints, topic or delay).
    static PushNotificationSender *create(Engine *engine, const PushServiceSettings &settings, QObject *parent);

    // A new message: queued, and sent about five seconds later unless the recipient has read it (or it was
    // deleted) by then.
    virtual void sendTextMessagePushNotification(const TextMessage &textMessage,
                                                 const PushNotificationRecipient &recipient) = 0;
    // senderUserId nudges the recipient in roomId; sent at once.
    virtual void sendNudgePushNotification(qint64 senderUserId, qint64 roomId,
                                           const PushNotificationRecipient &recipient) = 0;
    // An incoming call from callerUserId in roomId; sent at once.
    virtual void sendVoIPPushNotification(qint64 roomId, qint64 callerUserId,
                                          const PushNotificationRecipient &recipient) = 0;
    // A push the user asked for to see that pushes arrive; sent at once.
    virtual void sendTestPushNotification(const PushNotificationRecipient &recipient) = 0;

protected:
    explicit PushNotificationSender(QObject *parent)
        : QObject(parent)
    {
    }
};
