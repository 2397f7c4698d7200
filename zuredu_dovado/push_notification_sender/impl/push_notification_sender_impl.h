#pragma once

#include "push_access_tokens.h"
#include "push_notification_sender.h"
#include "push_service_settings.h"

#include <memory>

class Engine;

namespace push_notification_sender_impl {

class PushNotificationClient;
class TextMessagePushQueue;

class PushNotificationSenderImpl : public PushNotificationSender
{
public:
    // accessTokens: where the push clients read the current access tokens; null for the server's own token upkeep.
    PushNotificationSenderImpl(Engine *engine, const PushServiceSettings &settings,
                               std::unique_ptr<PushAccessTokens> accessTokens, QObject *parent);
    ~PushNotificationSenderImpl() override;

    void sendTextMessagePushNotification(const TextMessage &textMessage,
                                         const PushNotificationRecipient &recipient) override;
    void sendNudgePushNotification(qint64 senderUserId, qint64 roomId,
                                   const PushNotificationRecipient &recipient) override;
    void sendVoIPPushNotification(qint64 roomId, qint64 callerUserId,
                                  const PushNotificationRecipient &recipient) override;
    void sendTestPushNotification(const PushNotificationRecipient &recipient) override;

    TextMessagePushQueue *textMessagePushQueue() const { return m_textMessagePushQueue; }

private:
    bool isPushEnabledForAnyPlatform() const;
    // The display name of the user; empty when there is no such user.
    QString displayName(qint64 userId) const;
    // The title and body of a message's push. The members of a room get the same message one after the other,
    // so the last one prepared is kept for the next recipient of the same message within one event-loop turn.
    const std::pair<QString, QString> &titleAndBody(const TextMessage &textMessage);

    Engine *m_engine;
    std::unique_ptr<PushAccessTokens> m_accessTokens;
    PushNotificationClient *m_pushNotificationClient;
    TextMessagePushQueue *m_textMessagePushQueue;

    TextMessage m_preparedTextMessage;
    std::pair<QString, QString> m_preparedTitleAndBody;
    bool m_isPreparedClearScheduled = false;
};

} // namespace push_notification_sender_impl
