#include "set_push_notification_encryption_key_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetPushNotificationEncryptionKeyRequest::wireFields()
{
    // The key is a secret: the logs see its size only.
    return messageFields(field<"m_encryptionKey.size()">(&SetPushNotificationEncryptionKeyRequest::m_encryptionKey));
}

TESMAR_MESSAGE_CODEC(SetPushNotificationEncryptionKeyRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetPushNotificationEncryptionKeyResponse)

} // namespace client_server_protocol
