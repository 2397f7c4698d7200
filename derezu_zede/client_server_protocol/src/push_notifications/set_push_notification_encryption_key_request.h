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
#define SetPushNotificationEncryptionKeyRequest_FIELDS(F) F(QByteArray, encryptionKey, {}, Size)
    TESMAR_REQUEST_FIELDS(SetPushNotificationEncryptionKeyRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPushNotificationEncryptionKeyRequest)
TESMAR_ERROR_RESPONSE(SetPushNotificationEncryptionKeyRequest, SetPushNotificationEncryptionKeyResponse)

// Confirms the key; an error only when the request was refused.
class SetPushNotificationEncryptionKeyResponse : public Response
{
#define SetPushNotificationEncryptionKeyResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetPushNotificationEncryptionKeyResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPushNotificationEncryptionKeyResponse)

} // namespace client_server_protocol
