#include "push_token.h"

#include "to_string_builder.h"

PushToken::PushToken(const QString &accessToken, const QDateTime &expiresAt)
    : m_isNull(false)
    , m_accessToken(accessToken)
    , m_expiresAt(expiresAt)
{
}

QString PushToken::toString() const
{
    ToStringBuilder builder(QStringLiteral("PushToken"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_accessToken.size()"), QString::number(m_accessToken.size()));
    builder.add(QStringLiteral("m_expiresAt"), m_expiresAt.toString(Qt::ISODateWithMs));
    return builder.toString();
}

PushTokens::PushTokens(const PushToken &apnsPushToken, const PushToken &fcmPushToken)
    : m_apnsPushToken(apnsPushToken)
    , m_fcmPushToken(fcmPushToken)
{
}

bool PushTokens::isNull() const
{
    return m_apnsPushToken.isNull() && m_fcmPushToken.isNull();
}

QString PushTokens::toString() const
{
    ToStringBuilder builder(QStringLiteral("PushTokens"));
    builder.addBool(QStringLiteral("isNull()"), isNull());
    builder.add(QStringLiteral("m_apnsPushToken"), m_apnsPushToken.toString());
    builder.add(QStringLiteral("m_fcmPushToken"), m_fcmPushToken.toString());
    return builder.toString();
}
