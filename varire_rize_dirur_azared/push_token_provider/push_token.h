#pragma once

// The access tokens of the two push services: APNs wants a provider token, FCM an OAuth 2.0 access token, each
// valid until its expiry. Token texts are secrets: the debug texts show their length only.

#include <QDateTime>
#include <QMetaType>
#include <QString>

class PushToken
{
public:
    PushToken() = default;
    PushToken(const QString &accessToken, const QDateTime &expiresAt);

    bool isNull() const { return m_isNull; }
    const QString &accessToken() const { return m_accessToken; }
    const QDateTime &expiresAt() const { return m_expiresAt; }

    QString toString() const;

    friend bool operator==(const PushToken &, const PushToken &) = default;

private:
    bool m_isNull = true;
    QString m_accessToken;
    QDateTime m_expiresAt;
};

class PushTokens
{
public:
    PushTokens() = default;
    PushTokens(const PushToken &apnsPushToken, const PushToken &fcmPushToken);

    // Both tokens null.
    bool isNull() const;
    const PushToken &apnsPushToken() const { return m_apnsPushToken; }
    const PushToken &fcmPushToken() const { return m_fcmPushToken; }

    QString toString() const;

    friend bool operator==(const PushTokens &, const PushTokens &) = default;

private:
    PushToken m_apnsPushToken;
    PushToken m_fcmPushToken;
};

Q_DECLARE_METATYPE(PushToken)
Q_DECLARE_METATYPE(PushTokens)
