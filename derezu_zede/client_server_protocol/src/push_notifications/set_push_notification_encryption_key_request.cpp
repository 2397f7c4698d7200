#include "set_push_notification_encryption_key_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The key is a secret: the logs see its size only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetPushNotificationEncryptionKeyRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetPushNotificationEncryptionKeyResponse)

} // namespace client_server_protocol
