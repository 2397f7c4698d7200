/*
 * Stores the session values a push needs and describes them for the log. The values are set once
 * by the constructor and have no setters, so a changed token or key calls for a new recipient.
 */
#include "push_notification_recipient.h"

#include "to_string_builder.h"

// Nothing is checked here: empty tokens and an empty key are accepted as they come. The two tokens
// are neighbouring strings, and swapping them would compile.
PushNotificationRecipient::PushNotificationRecipient(const QString &serverId, qint64 recipientUserId,
                                                     const ClientType &clientType, const QString &clientDeviceToken,
                                                     const QString &voIpDeviceToken,
                                                     bool isClientSignedByProductionCertificate,
                                                     const QByteArray &pushNotificationEncryptionKey)
    : m_serverId(serverId)
    , m_recipientUserId(recipientUserId)
    , m_clientType(clientType)
    , m_clientDeviceToken(clientDeviceToken)
    , m_voIpDeviceToken(voIpDeviceToken)
    , m_isClientSignedByProductionCertificate(isClientSignedByProductionCertificate)
    , m_pushNotificationEncryptionKey(pushNotificationEncryptionKey)
{
}

QString PushNotificationRecipient::toString() const
{
    ToStringBuilder builder(QStringLiteral("PushNotificationRecipient"));
    builder.add(QStringLiteral("m_serverId"), m_serverId);
    builder.add(QStringLiteral("m_recipientUserId"), QString::number(m_recipientUserId));
    builder.add(QStringLiteral("m_clientType"), m_clientType.name());
    // The label says size(), so the number is not taken for the token itself. A 64-character token
    // shows as 64, a missing one as 0.
    builder.add(QStringLiteral("m_clientDeviceToken.size()"), QString::number(m_clientDeviceToken.size()));
    builder.add(QStringLiteral("m_voIpDeviceToken.size()"), QString::number(m_voIpDeviceToken.size()));
    builder.addBool(QStringLiteral("m_isClientSignedByProductionCertificate"), m_isClientSignedByProductionCertificate);
    builder.add(QStringLiteral("m_pushNotificationEncryptionKey.size()"),
                QString::number(m_pushNotificationEncryptionKey.size()));
    return builder.toString();
}
