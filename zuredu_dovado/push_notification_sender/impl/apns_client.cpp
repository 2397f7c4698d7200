/*
 * Builds the JSON of alert and VoIP pushes and posts it to Apple's push service over HTTP/2. The
 * public send methods choose text, category and sound or the VoIP form, and payloads are encrypted
 * when the recipient has a key. Both kinds end in postRequest(), which picks the host, adds the
 * access token and headers and hands the request to the shared poster. Nothing is returned to the
 * caller, so a push that is not sent shows only in the log.
 */
#include "apns_client.h"

#include "payload_encryption.h"
#include "push_access_tokens.h"
#include "push_request_poster.h"

#include <QDebug>
#include <QHttp2Configuration>
#include <QNetworkRequest>
#include <QUrl>
#include <QUuid>

namespace push_notification_sender_impl {

namespace {

// iOS matches the category with those the app has registered, so these strings must agree with the
// app's.
const QString kMessageCategory = QStringLiteral("message");
const QString kNudgeCategory = QStringLiteral("nudge");

} // namespace

// accessTokens is used without a null check on every post, so it must be valid whenever a push is
// sent.
ApnsClient::ApnsClient(const PushServiceSettings &settings, const PushAccessTokens *accessTokens, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_accessTokens(accessTokens)
{
}

void ApnsClient::sendTextMessagePushNotification(const TextMessagePushPayload &payload,
                                                 const PushNotificationRecipient &recipient)
{
    postAlertRequest(textMessageBody(payload, recipient), recipient);
}

void ApnsClient::sendNudgePushNotification(const NudgePushPayload &payload, const PushNotificationRecipient &recipient)
{
    sendAlertPushNotification(payload.toJson(), recipient, NudgePushPayload::genericAlertText(), kNudgeCategory,
                              kNudgePushSound);
}

void ApnsClient::sendTestPushNotification(const TestPushPayload &payload, const PushNotificationRecipient &recipient)
{
    sendAlertPushNotification(payload.toJson(), recipient, TestPushPayload::genericAlertText(), kMessageCategory,
                              kDefaultPushSound);
}

void ApnsClient::sendVoIPPushNotification(const VoIpPushPayload &payload, const PushNotificationRecipient &recipient)
{
    // VoIP pushes have a topic of their own, the app's topic with ".voip" appended, and go to a
    // separate device token; the alert token would not do here.
    postRequest(QStringLiteral("voip"), m_settings.m_apnsTopic + QStringLiteral(".voip"),
                recipient.voIpDeviceToken(), voIpBody(payload, recipient),
                recipient.isClientSignedByProductionCertificate());
}

QJsonObject ApnsClient::textMessageBody(const TextMessagePushPayload &payload,
                                        const PushNotificationRecipient &recipient)
{
    return alertBody(payload.toJson(), recipient, TextMessagePushPayload::genericAlertText(), kMessageCategory,
                     kDefaultPushSound);
}

// The visible text is the generic one passed in; the payload itself travels only in the encrypted
// entry.
QJsonObject ApnsClient::alertBody(const QJsonObject &payloadJson, const PushNotificationRecipient &recipient,
                                  const QString &alertBody, const QString &category, const QString &sound)
{
    const QJsonObject alert{{QStringLiteral("title"), QStringLiteral("Tesmar")}, {QStringLiteral("body"), alertBody}};
    // mutable-content 1 lets the app's notification service extension change the notification
    // before it is shown.
    const QJsonObject aps{{QStringLiteral("alert"), alert},
                          {QStringLiteral("sound"), sound},
                          {QStringLiteral("mutable-content"), 1},
                          {QStringLiteral("category"), category}};
    QJsonObject root{{QStringLiteral("aps"), aps}};
    const QByteArray &key = recipient.pushNotificationEncryptionKey();
    // Without a key the payload is left out and the generic alert goes alone.
    if (!key.isEmpty())
        root.insert(QStringLiteral("tesmar.message"), encryptPayload(payloadJson, key));
    return root;
}

// The body has two shapes: without a key it is the payload's own JSON, with one it is a single
// encrypted entry that the receiver must open first.
QJsonObject ApnsClient::voIpBody(const VoIpPushPayload &payload, const PushNotificationRecipient &recipient)
{
    const QByteArray &key = recipient.pushNotificationEncryptionKey();
    if (key.isEmpty())
        return payload.toJson();
    // The ids are written as strings, since many JSON readers keep numbers as doubles, which are
    // exact only up to 2^53: 9007199254740993 would become 9007199254740992.
    const QJsonObject call{{QStringLiteral("serverId"), payload.serverId()},
                           {QStringLiteral("callerUserId"), QString::number(payload.callerUserId())},
                           {QStringLiteral("calleeUserId"), QString::number(payload.recipientUserId())},
                           {QStringLiteral("roomId"), QString::number(payload.roomId())}};
    return QJsonObject{{QStringLiteral("tesmar.call"), encryptPayload(call, key)}};
}

void ApnsClient::sendAlertPushNotification(const QJsonObject &payloadJson, const PushNotificationRecipient &recipient,
                                           const QString &alertBody, const QString &category, const QString &sound)
{
    // The class name is needed because the parameter alertBody hides the method of that name.
    postAlertRequest(ApnsClient::alertBody(payloadJson, recipient, alertBody, category, sound), recipient);
}

void ApnsClient::postAlertRequest(const QJsonObject &body, const PushNotificationRecipient &recipient)
{
    postRequest(QStringLiteral("alert"), m_settings.m_apnsTopic, recipient.clientDeviceToken(), body,
                recipient.isClientSignedByProductionCertificate());
}

void ApnsClient::postRequest(const QString &pushType, const QString &topic, const QString &deviceToken,
                             const QJsonObject &body, bool isProduction)
{
    const QString accessToken = m_accessTokens->apnsAccessToken();
    // The push is dropped here, not queued for a later token.
    if (accessToken.isEmpty()) {
        qWarning() << "APNs access token is empty, cannot send push notification";
        return;
    }
    // A device token is valid only in the environment that issued it, so the host must follow the
    // certificate the client was signed with.
    const QString &baseUrl = isProduction ? m_settings.m_apnsProductionBaseUrl : m_settings.m_apnsSandboxBaseUrl;
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/3/device/") + deviceToken));
    // APNs accepts HTTP/2 only.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    request.setHttp2Configuration(QHttp2Configuration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=UTF-8"));
    request.setRawHeader("authorization", "bearer " + accessToken.toUtf8());
    // A new id for each request, without the braces that toString() adds by default, as APNs
    // expects the bare 8-4-4-4-12 form.
    request.setRawHeader("apns-id", QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1());
    request.setRawHeader("apns-push-type", pushType.toLatin1());
    // Zero tells APNs not to store the push: it is tried once and lost if the device cannot be
    // reached.
    request.setRawHeader("apns-expiration", "0");
    // 10 asks for immediate delivery.
    request.setRawHeader("apns-priority", "10");
    request.setRawHeader("apns-topic", topic.toUtf8());
    PushRequestPoster::instance()->post(request, body);
}

} // namespace push_notification_sender_impl
