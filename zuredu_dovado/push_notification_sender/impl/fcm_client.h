#pragma once

// Turns a payload into one request to the FCM HTTP v1 API. With the device's key the content travels encrypted in
// the data; without it the alert pushes show only the kind's generic text and carry no payload, while a call push
// carries its plain payload. Every push, call pushes too, goes to the phone's FCM registration token.

#include "push_payloads.h"
#include "push_service_settings.h"

#include <QJsonObject>
#include <QObject>

class Engine;

namespace push_notification_sender_impl {

class PushAccessTokens;

class FcmClient : public QObject
{
public:
    FcmClient(Engine *engine, const PushServiceSettings &settings, const PushAccessTokens *accessTokens,
              QObject *parent);

    void sendTextMessagePushNotification(const TextMessagePushPayload &payload,
                                         const PushNotificationRecipient &recipient);
    void sendNudgePushNotification(const NudgePushPayload &payload, const PushNotificationRecipient &recipient);
    void sendVoIPPushNotification(const VoIpPushPayload &payload, const PushNotificationRecipient &recipient);
    void sendTestPushNotification(const TestPushPayload &payload, const PushNotificationRecipient &recipient);

    // The URL of the send call: the custom project's when custom Android options are in use (empty, with a
    // critical line, when that project has no id), the default project's otherwise.
    QString composeRequestUrl() const;

    // The body of a new message's push.
    static QJsonObject textMessageBody(const TextMessagePushPayload &payload,
                                       const PushNotificationRecipient &recipient);
    static QJsonObject notificationBody(const QJsonObject &payloadJson, const PushNotificationRecipient &recipient,
                                        const QString &alertBody, const QString &channelId, const QString &sound);
    static QJsonObject voIpBody(const VoIpPushPayload &payload, const PushNotificationRecipient &recipient);

private:
    void sendNotification(const QJsonObject &payloadJson, const PushNotificationRecipient &recipient,
                          const QString &alertBody, const QString &channelId, const QString &sound);
    void postRequest(const QJsonObject &body);

    Engine *m_engine;
    PushServiceSettings m_settings;
    const PushAccessTokens *m_accessTokens;
};

} // namespace push_notification_sender_impl
