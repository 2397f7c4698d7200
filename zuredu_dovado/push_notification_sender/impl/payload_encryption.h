#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace push_notification_sender_impl {

// The compact JSON of object, encrypted under the device's 32-byte key (AES-256-CTR, a fresh random IV in front)
// and Base64-encoded; empty for a key of another size.
QString encryptPayload(const QJsonObject &object, const QByteArray &key);

} // namespace push_notification_sender_impl
