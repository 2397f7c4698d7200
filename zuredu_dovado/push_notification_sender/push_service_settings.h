#pragma once

// Where the push requests go: the deployment values of the two push services. The defaults are the public
// endpoints of APNs and FCM; the APNs topic (the bundle identifier of the mobile application) and the default
// Firebase project are those of the standard Tesmar mobile applications. Tests point the URLs at local servers.

#include <QString>
#include <QUrl>

struct PushServiceSettings
{
    // Scheme and host (and port, where needed) of the APNs provider API; "/3/device/<token>" is appended.
    QString m_apnsProductionBaseUrl = QStringLiteral("https://api.push.apple.com");
    QString m_apnsSandboxBaseUrl = QStringLiteral("https://api.sandbox.push.apple.com");
    // The bundle identifier of the iOS application; call pushes use it followed by ".voip".
    QString m_apnsTopic = QStringLiteral("com.tesmar.messenger");
    // Scheme and host of the FCM HTTP v1 API; "/v1/projects/<project>/messages:send" is appended.
    QString m_fcmUrlPrefix = QStringLiteral("https://fcm.googleapis.com");
    // The Firebase project of the standard Android application, used unless custom Android options are in use.
    QString m_fcmDefaultProjectId = QStringLiteral("tesmar-messenger");
    // Scheme and host of the push-token service that hands out the access tokens of both services; empty for the
    // token upkeep's own default.
    QUrl m_pushTokenServiceAddress;
    // How long a text-message push waits for the recipient to read the message before it is sent.
    int m_textMessagePushDelayMs = 5000;
};
