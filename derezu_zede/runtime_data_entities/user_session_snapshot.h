#pragma once

// What survives a server restart of a mobile session with a device token, or of a browser session: the row of
// USER_SESSION_SNAPSHOT from which the session is rebuilt at the next start.

#include "client_type.h"
#include "user_push_notification_options.h"

#include <QByteArray>
#include <QString>

class UserSessionSnapshotProperties
{
public:
    // Client type Unknown, no tokens, no key, not production-signed, the default push options.
    UserSessionSnapshotProperties() = default;
    UserSessionSnapshotProperties(const ClientType &clientType, const QString &clientDeviceToken,
                                  const QString &voIpDeviceToken, const QByteArray &pushNotificationEncryptionKey,
                                  bool isClientSignedByProductionCertificate,
                                  const UserPushNotificationOptions &userPushNotificationOptions);

    const ClientType &clientType() const { return m_clientType; }
    const QString &clientDeviceToken() const { return m_clientDeviceToken; }
    const QString &voIpDeviceToken() const { return m_voIpDeviceToken; }
    const QByteArray &pushNotificationEncryptionKey() const { return m_pushNotificationEncryptionKey; }
    bool isClientSignedByProductionCertificate() const { return m_isClientSignedByProductionCertificate; }
    const UserPushNotificationOptions &userPushNotificationOptions() const { return m_userPushNotificationOptions; }

    // An ArgMap holding all six keys.
    QByteArray toByteArray() const;
    // Bytes that are no ArgMap give the defaults without a log line; a missing client type gives Unknown.
    static UserSessionSnapshotProperties fromByteArray(const QByteArray &bytes);

    friend bool operator==(const UserSessionSnapshotProperties &, const UserSessionSnapshotProperties &) = default;

private:
    ClientType m_clientType = ClientType(ClientType::Unknown);
    QString m_clientDeviceToken;
    QString m_voIpDeviceToken;
    QByteArray m_pushNotificationEncryptionKey;
    bool m_isClientSignedByProductionCertificate = false;
    UserPushNotificationOptions m_userPushNotificationOptions;
};

class UserSessionSnapshot
{
public:
    // The null snapshot.
    UserSessionSnapshot() = default;
    UserSessionSnapshot(const QByteArray &userSessionId, qint64 userId, const UserSessionSnapshotProperties &properties,
                        qint64 lastAccessedByClientUtcMillis);

    bool isNull() const { return m_isNull; }
    // The session's raw 32-byte id.
    const QByteArray &userSessionId() const { return m_userSessionId; }
    qint64 userId() const { return m_userId; }
    const UserSessionSnapshotProperties &properties() const { return m_properties; }
    qint64 lastAccessedByClientUtcMillis() const { return m_lastAccessedByClientUtcMillis; }

private:
    bool m_isNull = true;
    QByteArray m_userSessionId;
    qint64 m_userId = 0;
    UserSessionSnapshotProperties m_properties;
    qint64 m_lastAccessedByClientUtcMillis = 0;
};
