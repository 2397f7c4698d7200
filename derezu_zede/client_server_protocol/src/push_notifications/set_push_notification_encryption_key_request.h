#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// Hands the server the key with which the push sender encrypts the data of this session's notifications: 32 raw
// bytes for AES-256. A key of another length is carried as it is; the AES utility refuses it when it is used.
class SetPushNotificationEncryptionKeyRequest : public Request
{
public:
    SetPushNotificationEncryptionKeyRequest(); // the null request
    SetPushNotificationEncryptionKeyRequest(quint32 requestId, const QByteArray &encryptionKey);

    const QByteArray &encryptionKey() const { return m_encryptionKey; }

    static SetPushNotificationEncryptionKeyRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QByteArray m_encryptionKey;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPushNotificationEncryptionKeyRequest)

// Confirms the key; an error only when the request was refused.
class SetPushNotificationEncryptionKeyResponse : public Response
{
public:
    SetPushNotificationEncryptionKeyResponse(); // the null response
    SetPushNotificationEncryptionKeyResponse(quint32 requestId, const ResponseError &error);

    static SetPushNotificationEncryptionKeyResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPushNotificationEncryptionKeyResponse)

} // namespace client_server_protocol
