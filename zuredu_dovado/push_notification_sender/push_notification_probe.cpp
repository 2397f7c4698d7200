/*
 * Gives tools a narrow way into the push implementation. The request body is made by the static
 * body builders of the FCM and APNs clients, with no sender or network involved, while the other
 * two functions make a sender without tokens and read its queue length.
 */
#include "push_notification_probe.h"

#include "impl/apns_client.h"
#include "impl/fcm_client.h"
#include "impl/push_access_tokens.h"
#include "impl/push_notification_sender_impl.h"
#include "impl/push_payloads.h"
#include "impl/text_message_push_queue.h"

#include <memory>

namespace push_notification_probe {

using namespace push_notification_sender_impl;

namespace {

// Empty tokens stand in for fetched ones; the clients refuse to send with an empty token.
class NoPushAccessTokens : public PushAccessTokens
{
public:
    QString apnsAccessToken() const override { return QString(); }
    QString fcmAccessToken() const override { return QString(); }
};

} // namespace

QJsonObject textMessagePushRequestBody(const PushNotificationRecipient &recipient, const QString &title,
                                       const QString &body, qint64 roomId, qint64 textMessageId)
{
    // The payload names the recipient's own user id, so body and recipient cannot disagree.
    const TextMessagePushPayload payload(recipient, recipient.recipientUserId(), title, body, roomId, textMessageId);
    if (recipient.clientType() == ClientType::Android)
        return FcmClient::textMessageBody(payload, recipient);
    if (recipient.clientType() == ClientType::iOS)
        return ApnsClient::textMessageBody(payload, recipient);
    return QJsonObject();
}

PushNotificationSender *createSenderWithoutTokens(Engine *engine, const PushServiceSettings &settings, QObject *parent)
{
    return new PushNotificationSenderImpl(engine, settings, std::make_unique<NoPushAccessTokens>(), parent);
}

qsizetype pendingTextMessagePushCount(const PushNotificationSender *sender)
{
    // A sender of another class has no such queue and counts as holding none.
    const auto *impl = dynamic_cast<const PushNotificationSenderImpl *>(sender);
    return impl ? impl->textMessagePushQueue()->pendingCount() : 0;
}

} // namespace push_notification_probe
