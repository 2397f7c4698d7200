#include "udp_crypt_key_changed_event.h"

#include "message_fields.h"

namespace client_server_protocol {

// The key is printed by its size only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(UdpCryptKeyChangedEvent)

} // namespace client_server_protocol
