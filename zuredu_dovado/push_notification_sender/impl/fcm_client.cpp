/*
 * Builds FCM send requests for Android phones and hands them to the shared request poster. Static
 * builders make the JSON body from the payload and recipient alone, without the engine or a token.
 * postRequest then reads the access token and the server's push options, so a change in either
 * takes effect with the next push. Whether the recipient has an encryption key decides the shape
 * of the body. No result comes back to the caller: a push that can't be sent ends in a log line.
 */
#include "fcm_client.h"

#include "payload_encryption.h"
#include "push_access_tokens.h"
#include "push_request_poster.h"

#include "engine.h"
#include "server_property_engine.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QUrl>

namespace push_notification_sender_impl {

namespace {

// Channel ids sent with alert pushes. Text messages and tests share the default one; nudges have
// their own.
const QString kDefaultChannel = QStringLiteral("default");
const QString kNudgeChannel = QStringLiteral("nudge");

// Builds a new object on each call, so notificationBody can add the notification to its own copy.
// FCM may hold back normal-priority messages while a phone is dozing; high priority asks for
// delivery at once.
QJsonObject highPriority()
{
    return QJsonObject{{QStringLiteral("priority"), QStringLiteral("high")}};
}

} // namespace

// The settings are copied, but the engine and the token source are borrowed and read again for
// each push, so both must outlive this client.
FcmClient::FcmClient(Engine *engine, const PushServiceSettings &settings, const PushAccessTokens *accessTokens,
                     QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_settings(settings)
    , m_accessTokens(accessTokens)
{
}

void FcmClient::sendTextMessagePushNotification(const TextMessagePushPayload &payload,
                                                const PushNotificationRecipient &recipient)
{
    postRequest(textMessageBody(payload, recipient));
}

void FcmClient::sendNudgePushNotification(const NudgePushPayload &payload, const PushNotificationRecipient &recipient)
{
    sendNotification(payload.toJson(), recipient, NudgePushPayload::genericAlertText(), kNudgeChannel, kNudgePushSound);
}

void FcmClient::sendTestPushNotification(const TestPushPayload &payload, const PushNotificationRecipient &recipient)
{
    sendNotification(payload.toJson(), recipient, TestPushPayload::genericAlertText(), kDefaultChannel,
                     kDefaultPushSound);
}

void FcmClient::sendVoIPPushNotification(const VoIpPushPayload &payload, const PushNotificationRecipient &recipient)
{
    postRequest(voIpBody(payload, recipient));
}

// Kept apart from the sending so that the body can be had without a token or a network request.
QJsonObject FcmClient::textMessageBody(const TextMessagePushPayload &payload,
                                       const PushNotificationRecipient &recipient)
{
    return notificationBody(payload.toJson(), recipient, TextMessagePushPayload::genericAlertText(), kDefaultChannel,
                            kDefaultPushSound);
}

// With a key the message has data only: the system displays nothing by itself, and alertBody and
// sound go unused. Without a key the system shows the notification and payloadJson goes unused. A
// nudge without a key thus gets the body "Someone is nudging you", the sound "nudge.wav" and the
// channel "nudge".
QJsonObject FcmClient::notificationBody(const QJsonObject &payloadJson, const PushNotificationRecipient &recipient,
                                        const QString &alertBody, const QString &channelId, const QString &sound)
{
    QJsonObject message{{QStringLiteral("token"), recipient.clientDeviceToken()}};
    const QByteArray &key = recipient.pushNotificationEncryptionKey();
    if (!key.isEmpty()) {
        // The channel goes into a copy of the payload before encryption, so it is hidden along
        // with the content.
        QJsonObject data = payloadJson;
        data.insert(QStringLiteral("channel_id"), channelId);
        message.insert(QStringLiteral("data"), QJsonObject{{QStringLiteral("tesmar.message"), encryptPayload(data, key)}});
        message.insert(QStringLiteral("android"), highPriority());
    } else {
        const QJsonObject notification{{QStringLiteral("title"), QStringLiteral("Tesmar")},
                                       {QStringLiteral("body"), alertBody},
                                       {QStringLiteral("sound"), sound},
                                       {QStringLiteral("channel_id"), channelId}};
        // The object must be complete before it goes into message, because insert stores a copy
        // and later changes to android would not reach it.
        QJsonObject android = highPriority();
        android.insert(QStringLiteral("notification"), notification);
        message.insert(QStringLiteral("android"), android);
    }
    return QJsonObject{{QStringLiteral("message"), message}};
}

// Differs from an alert push in its data key, "tesmar.call" instead of "tesmar.message", and in
// having no notification, sound or channel in either branch.
QJsonObject FcmClient::voIpBody(const VoIpPushPayload &payload, const PushNotificationRecipient &recipient)
{
    // An Android phone takes call pushes on its one FCM registration token, the client device token; its session
    // keeps no separate VoIP token.
    QJsonObject message{{QStringLiteral("token"), recipient.clientDeviceToken()}};
    const QByteArray &key = recipient.pushNotificationEncryptionKey();
    if (!key.isEmpty()) {
        // The encrypted form uses short key names, while the plain form below uses the "callkit."
        // names from toJson. Ids travel as decimal strings, since a JSON reader that uses doubles
        // would round 9007199254740993 to 9007199254740992.
        QJsonObject call{{QStringLiteral("serverId"), payload.serverId()},
                         {QStringLiteral("callerUserId"), QString::number(payload.callerUserId())},
                         {QStringLiteral("calleeUserId"), QString::number(payload.recipientUserId())},
                         {QStringLiteral("roomId"), QString::number(payload.roomId())}};
        if (!payload.callerUserName().isEmpty())
            call.insert(QStringLiteral("callerUserName"), payload.callerUserName());
        message.insert(QStringLiteral("data"), QJsonObject{{QStringLiteral("tesmar.call"), encryptPayload(call, key)}});
    } else {
        // Can go in as it stands because toJson yields string values only, as FCM requires of
        // data.
        message.insert(QStringLiteral("data"), payload.toJson());
    }
    message.insert(QStringLiteral("android"), highPriority());
    return QJsonObject{{QStringLiteral("message"), message}};
}

void FcmClient::sendNotification(const QJsonObject &payloadJson, const PushNotificationRecipient &recipient,
                                 const QString &alertBody, const QString &channelId, const QString &sound)
{
    postRequest(notificationBody(payloadJson, recipient, alertBody, channelId, sound));
}

// The prefix is joined directly to "/v1/projects/", so it must not end in a slash. Project "demo"
// gives the prefix followed by "/v1/projects/demo/messages:send".
QString FcmClient::composeRequestUrl() const
{
    const ServerPushNotificationOptions options = m_engine->serverPropertyEngine()->serverPushNotificationOptions();
    QString projectId = m_settings.m_fcmDefaultProjectId;
    if (options.isUseCustomPushOptionsForAndroid()) {
        // Replaces the default id even when the custom one is empty: there is no fallback to the
        // default project.
        projectId = options.customPushOptionsForAndroid().projectId();
        if (projectId.isEmpty()) {
            qCritical() << "Empty projectId in CustomPushOptionsForAndroid";
            return QString();
        }
    }
    return m_settings.m_fcmUrlPrefix + QStringLiteral("/v1/projects/") + projectId + QStringLiteral("/messages:send");
}

// The token is checked first, so without one neither the URL is composed nor a request made, and
// the push is dropped with a warning.
void FcmClient::postRequest(const QJsonObject &body)
{
    const QString accessToken = m_accessTokens->fcmAccessToken();
    if (accessToken.isEmpty()) {
        qWarning() << "FCM access token is empty, cannot send push notification";
        return;
    }
    // An empty URL is not caught here: the post fails and the poster logs it.
    QNetworkRequest request{QUrl(composeRequestUrl())};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=UTF-8"));
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    PushRequestPoster::instance()->post(request, body);
}

} // namespace push_notification_sender_impl
