/*
 * Packs the properties of a session snapshot into a keyed map and unpacks them again, and
 * generates the snapshot's text form. As each value is found by its key, an absent entry falls
 * back to its own default without affecting the others.
 */
#include "user_session_snapshot.h"

#include "arg_map.h"

namespace {

// These numbers are part of the stored bytes: renumbering or reusing one would misread snapshots
// already saved.
enum Key : qint16 {
    ClientTypeKey = 1,
    ClientDeviceTokenKey = 2,
    VoIpDeviceTokenKey = 3,
    PushNotificationEncryptionKeyKey = 4,
    IsClientSignedByProductionCertificateKey = 5,
    UserPushNotificationOptionsKey = 6,
};

} // namespace

QByteArray UserSessionSnapshotProperties::toByteArray() const
{
    ArgMap map;
    map.insertInt8(ClientTypeKey, static_cast<qint8>(m_clientType.toInt()));
    map.insertString(ClientDeviceTokenKey, m_clientDeviceToken);
    map.insertString(VoIpDeviceTokenKey, m_voIpDeviceToken);
    map.insertByteArray(PushNotificationEncryptionKeyKey, m_pushNotificationEncryptionKey);
    map.insertBool(IsClientSignedByProductionCertificateKey, m_isClientSignedByProductionCertificate);
    // The options are nested as bytes in their own format, so that format can change without
    // touching these keys.
    map.insertByteArray(UserPushNotificationOptionsKey, m_userPushNotificationOptions.toByteArray());
    return map.toByteArray();
}

UserSessionSnapshotProperties UserSessionSnapshotProperties::fromByteArray(const QByteArray &bytes)
{
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map))
        return UserSessionSnapshotProperties();
    // An absent options entry yields empty bytes, which turn into the default options without a
    // log line.
    return UserSessionSnapshotProperties(
        ClientType::fromInt(map.int8Value(ClientTypeKey, -1)), map.stringValue(ClientDeviceTokenKey, QString()),
        map.stringValue(VoIpDeviceTokenKey, QString()),
        map.byteArrayValue(PushNotificationEncryptionKeyKey, QByteArray()),
        map.boolValue(IsClientSignedByProductionCertificateKey, false),
        UserPushNotificationOptions::fromByteArray(map.byteArrayValue(UserPushNotificationOptionsKey, QByteArray())));
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(UserSessionSnapshot)
