#pragma once

// What survives a server restart of a mobile session with a device token, or of a browser session: the row of
// USER_SESSION_SNAPSHOT from which the session is rebuilt at the next start.

#include "client_type.h"
#include "user_push_notification_options.h"
#include "value_fields.h"

#include <QByteArray>
#include <QString>

// Client type Unknown, no tokens, no key, not production-signed, the default push options.
class UserSessionSnapshotProperties
{
#define UserSessionSnapshotProperties_FIELDS(F)                                                                        \
    F(ClientType, clientType, {ClientType::Unknown}, Hidden)                                                           \
    F(QString, clientDeviceToken, {}, Hidden)                                                                          \
    F(QString, voIpDeviceToken, {}, Hidden)                                                                            \
    F(QByteArray, pushNotificationEncryptionKey, {}, Hidden)                                                           \
    F(bool, isClientSignedByProductionCertificate, {}, Hidden)                                                         \
    F(UserPushNotificationOptions, userPushNotificationOptions, {}, Hidden)
    TESMAR_PLAIN_VALUE_FIELDS(UserSessionSnapshotProperties)

public:
    // An ArgMap holding all six keys.
    QByteArray toByteArray() const;
    // Bytes that are no ArgMap give the defaults without a log line; a missing client type gives Unknown.
    static UserSessionSnapshotProperties fromByteArray(const QByteArray &bytes);

    friend bool operator==(const UserSessionSnapshotProperties &, const UserSessionSnapshotProperties &) = default;
};

// The null snapshot has no id, user id 0, the default properties and time 0.
class UserSessionSnapshot
{
#define UserSessionSnapshot_FIELDS(F)                                                                                  \
    /* The session's raw 32-byte id: a secret, so its text gives the length only. */                                   \
    F(QByteArray, userSessionId, {}, Size)                                                                             \
    F(qint64, userId, {}, Value)                                                                                       \
    /* Device tokens and the push key: never part of the text. */                                                      \
    F(UserSessionSnapshotProperties, properties, {}, Hidden)                                                           \
    F(qint64, lastAccessedByClientUtcMillis, {}, Value)
    TESMAR_VALUE_FIELDS(UserSessionSnapshot)
};
