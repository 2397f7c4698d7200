#include "payload_encryption.h"

#include "aes_crypt.h"

#include <QJsonDocument>

namespace push_notification_sender_impl {

QString encryptPayload(const QJsonObject &object, const QByteArray &key)
{
    // One cipher context per thread, re-keyed by each call.
    thread_local AesCrypt aesCrypt;
    const QByteArray encrypted = aesCrypt.encrypt(QJsonDocument(object).toJson(QJsonDocument::Compact), key);
    return QString::fromLatin1(encrypted.toBase64());
}

} // namespace push_notification_sender_impl
