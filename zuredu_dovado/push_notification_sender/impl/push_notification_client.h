#pragma once

// Picks the push service by the recipient's client type, re-reading the server's push settings on every push:
// FCM for Android while Android pushes are enabled, APNs for iOS while iOS pushes are; nothing otherwise.

#include "push_payloads.h"
#include "push_service_settings.h"

#include <QObject>

class Engine;

namespace push_notification_sender_impl {

class ApnsClient;
class FcmClient;
class PushAccessTokens;

class PushNotificationClient : public QObject
{
public:
    PushNotificationClient(Engine *engine, const PushServiceSettings &settings,
                           const PushAccessTokens *accessTokens, QObject *parent);

    void sendTextMessagePushNotification(const TextMessagePushPayload &payload,
                                         const PushNotificationRecipient &recipient);
    void sendNudgePushNotification(const NudgePushPayload &payload, const PushNotificationRecipient &recipient);
    void sendVoIPPushNotification(const VoIpPushPayload &payload, const PushNotificationRecipient &recipient);
    void sendTestPushNotification(const TestPushPayload &payload, const PushNotificationRecipient &recipient);

private:
    enum class Service { None, Apns, Fcm };
    Service serviceFor(const PushNotificationRecipient &recipient) const;

    template <typename Payload>
    void dispatch(const Payload &payload, const PushNotificationRecipient &recipient,
                  void (ApnsClient::*apns)(const Payload &, const PushNotificationRecipient &),
                  void (FcmClient::*fcm)(const Payload &, const PushNotificationRecipient &));

    Engine *m_engine;
    ApnsClient *m_apnsClient;
    FcmClient *m_fcmClient;
};

} // namespace push_notification_sender_impl
