#pragma once

// Turns a payload into one request to the APNs provider API (HTTP/2, token authentication). The visible alert is
// always the kind's generic text; the content travels only encrypted under the device's key, and not at all for
// a device that set no key. Call pushes go to the VoIP topic with the VoIP device token.

#include "push_payloads.h"
#include "push_service_settings.h"

#include <QJsonObject>
#include <QObject>

namespace push_notification_sender_impl {

class PushAccessTokens;

class ApnsClient : public QObject
{
public:
    ApnsClient(const PushServiceSettings &settings, const PushAccessTokens *accessTokens, QObject *parent);

    void sendTextMessagePushNotification(const TextMessagePushPayload &payload,
                                         const PushNotificationRecipient &recipient);
    void sendNudgePushNotification(const NudgePushPayload &payload, const PushNotificationRecipient &recipient);
    void sendVoIPPushNotification(const VoIpPushPayload &payload, const PushNotificationRecipient &recipient);
    void sendTestPushNotification(const TestPushPayload &payload, const PushNotificationRecipient &recipient);

    // The body of a new message's push.
    static QJsonObject textMessageBody(const TextMessagePushPayload &payload,
                                       const PushNotificationRecipient &recipient);
    // The body of an alert push (text message, nudge, test).
    static QJsonObject alertBody(const QJsonObject &payloadJson, const PushNotificationRecipient &recipient,
                                 const QString &alertBody, const QString &category, const QString &sound);
    // The body of a call push.
    static QJsonObject voIpBody(const VoIpPushPayload &payload, const PushNotificationRecipient &recipient);

private:
    void sendAlertPushNotification(const QJsonObject &payloadJson, const PushNotificationRecipient &recipient,
                                   const QString &alertBody, const QString &category, const QString &sound);
    void postAlertRequest(const QJsonObject &body, const PushNotificationRecipient &recipient);
    void postRequest(const QString &pushType, const QString &topic, const QString &deviceToken,
                     const QJsonObject &body, bool isProduction);

    PushServiceSettings m_settings;
    const PushAccessTokens *m_accessTokens;
};

} // namespace push_notification_sender_impl
