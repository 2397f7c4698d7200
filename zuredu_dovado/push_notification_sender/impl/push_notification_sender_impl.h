#pragma once

#include "push_notification_sender.h"

class Engine;

namespace push_notification_sender_impl {

class PushNotificationSenderImpl : public PushNotificationSender
{
public:
    PushNotificationSenderImpl(Engine *engine, QObject *parent);

    void sendTextMessagePushNotification(const TextMessage &textMessage,
                                         const PushNotificationRecipient &recipient) override;
    void sendNudgePushNotification(qint64 senderUserId, qint64 roomId,
                                   const PushNotificationRecipient &recipient) override;
    void sendVoIPPushNotification(qint64 roomId, qint64 callerUserId,
                                  const PushNotificationRecipient &recipient) override;
    void sendTestPushNotification(const PushNotificationRecipient &recipient) override;

private:
    bool isPushEnabledForAnyPlatform() const;

    Engine *m_engine;
};

} // namespace push_notification_sender_impl
