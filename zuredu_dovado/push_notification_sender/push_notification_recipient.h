#pragma once

// The mobile user session that one push notification is meant for: a snapshot taken from the session when the
// push is decided, so a token or key the session changes later does not reach a push already on its way.

#include "client_type.h"

#include <QByteArray>
#include <QString>

class PushNotificationRecipient
{
public:
    PushNotificationRecipient() = default;
    PushNotificationRecipient(const QString &serverId, qint64 recipientUserId, const ClientType &clientType,
                              const QString &clientDeviceToken, const QString &voIpDeviceToken,
                              bool isClientSignedByProductionCertificate,
                              const QByteArray &pushNotificationEncryptionKey);

    // The server's id; it names the server inside every payload.
    const QString &serverId() const { return m_serverId; }
    qint64 recipientUserId() const { return m_recipientUserId; }
    // Android and iOS receive pushes; every other client type receives none.
    ClientType clientType() const { return m_clientType; }
    // The FCM registration token of an Android client, the APNs device token of an iOS client.
    const QString &clientDeviceToken() const { return m_clientDeviceToken; }
    // The token for incoming-call pushes.
    const QString &voIpDeviceToken() const { return m_voIpDeviceToken; }
    // True selects the production APNs environment, false the sandbox.
    bool isClientSignedByProductionCertificate() const { return m_isClientSignedByProductionCertificate; }
    // Empty when the client set none: the push then carries only a generic alert (or the plain call payload).
    const QByteArray &pushNotificationEncryptionKey() const { return m_pushNotificationEncryptionKey; }

    // Tokens and the key appear by length only.
    QString toString() const;

    friend bool operator==(const PushNotificationRecipient &, const PushNotificationRecipient &) = default;

private:
    QString m_serverId;
    qint64 m_recipientUserId = 0;
    ClientType m_clientType = ClientType::Unknown;
    QString m_clientDeviceToken;
    QString m_voIpDeviceToken;
    bool m_isClientSignedByProductionCertificate = false;
    QByteArray m_pushNotificationEncryptionKey;
};
