/*
 * Routes each push to APNs or FCM, or drops it, according to the recipient's client type and the
 * server's current push options. The public methods differ only in the pair of client methods they
 * name; dispatch asks serviceFor for the service and calls the matching one. No push state is kept
 * between calls.
 */
#include "push_notification_client.h"

#include "apns_client.h"
#include "fcm_client.h"

#include "engine.h"
#include "server_property_engine.h"

namespace push_notification_sender_impl {

// Both service clients are created up front, whatever the options say, so that a platform enabled
// later works without a restart. They are children of this object and are deleted with it;
// accessTokens is only passed on and must outlive them.
PushNotificationClient::PushNotificationClient(Engine *engine, const PushServiceSettings &settings,
                                               const PushAccessTokens *accessTokens, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_apnsClient(new ApnsClient(settings, accessTokens, this))
    , m_fcmClient(new FcmClient(engine, settings, accessTokens, this))
{
}

// An Android recipient with Android pushes disabled gets None even if iOS pushes are enabled;
// there is no crossing over to the other service. Other client types also get None.
PushNotificationClient::Service PushNotificationClient::serviceFor(const PushNotificationRecipient &recipient) const
{
    // One copy of the options serves both checks.
    const ServerPushNotificationOptions options = m_engine->serverPropertyEngine()->serverPushNotificationOptions();
    if (recipient.clientType() == ClientType::Android && options.isPushNotificationsEnabledForAndroid())
        return Service::Fcm;
    if (recipient.clientType() == ClientType::iOS && options.isPushNotificationsEnabledForIOS())
        return Service::Apns;
    return Service::None;
}

// Payload is deduced from the payload and from both method pointers, which must agree, so pairing
// methods of different push kinds does not compile. A new kind needs a method of this signature in
// both clients.
template <typename Payload>
void PushNotificationClient::dispatch(const Payload &payload, const PushNotificationRecipient &recipient,
                                      void (ApnsClient::*apns)(const Payload &, const PushNotificationRecipient &),
                                      void (FcmClient::*fcm)(const Payload &, const PushNotificationRecipient &))
{
    // Has no default case, so a compiler can warn when a new Service value is left unhandled.
    switch (serviceFor(recipient)) {
    case Service::Apns:
        (m_apnsClient->*apns)(payload, recipient);
        break;
    case Service::Fcm:
        (m_fcmClient->*fcm)(payload, recipient);
        break;
    // The push is dropped without a log line, since a disabled platform is an ordinary setting.
    case Service::None:
        break;
    }
}

void PushNotificationClient::sendTextMessagePushNotification(const TextMessagePushPayload &payload,
                                                             const PushNotificationRecipient &recipient)
{
    dispatch(payload, recipient, &ApnsClient::sendTextMessagePushNotification,
             &FcmClient::sendTextMessagePushNotification);
}

void PushNotificationClient::sendNudgePushNotification(const NudgePushPayload &payload,
                                                       const PushNotificationRecipient &recipient)
{
    dispatch(payload, recipient, &ApnsClient::sendNudgePushNotification, &FcmClient::sendNudgePushNotification);
}

void PushNotificationClient::sendVoIPPushNotification(const VoIpPushPayload &payload,
                                                      const PushNotificationRecipient &recipient)
{
    dispatch(payload, recipient, &ApnsClient::sendVoIPPushNotification, &FcmClient::sendVoIPPushNotification);
}

void PushNotificationClient::sendTestPushNotification(const TestPushPayload &payload,
                                                      const PushNotificationRecipient &recipient)
{
    dispatch(payload, recipient, &ApnsClient::sendTestPushNotification, &FcmClient::sendTestPushNotification);
}

} // namespace push_notification_sender_impl
