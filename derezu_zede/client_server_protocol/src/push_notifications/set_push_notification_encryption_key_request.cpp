#include "set_push_notification_encryption_key_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetPushNotificationEncryptionKeyRequest::SetPushNotificationEncryptionKeyRequest()
    : Request(NetworkMessageType::SetPushNotificationEncryptionKeyRequest)
{
}

SetPushNotificationEncryptionKeyRequest::SetPushNotificationEncryptionKeyRequest(quint32 requestId,
                                                                                 const QByteArray &encryptionKey)
    : Request(NetworkMessageType::SetPushNotificationEncryptionKeyRequest, requestId)
    , m_encryptionKey(encryptionKey)
{
}

auto SetPushNotificationEncryptionKeyRequest::wireFields()
{
    // The key is a secret: the logs see its size only.
    return messageFields(field<"m_encryptionKey.size()">(&SetPushNotificationEncryptionKeyRequest::m_encryptionKey));
}

TESMAR_MESSAGE_CODEC(SetPushNotificationEncryptionKeyRequest)

SetPushNotificationEncryptionKeyResponse::SetPushNotificationEncryptionKeyResponse()
    : Response(NetworkMessageType::SetPushNotificationEncryptionKeyResponse)
{
}

SetPushNotificationEncryptionKeyResponse::SetPushNotificationEncryptionKeyResponse(quint32 requestId,
                                                                                   const ResponseError &error)
    : Response(NetworkMessageType::SetPushNotificationEncryptionKeyResponse, requestId, error)
{
}

auto SetPushNotificationEncryptionKeyResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetPushNotificationEncryptionKeyResponse)

} // namespace client_server_protocol
