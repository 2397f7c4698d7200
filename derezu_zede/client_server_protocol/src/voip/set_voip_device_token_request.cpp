#include "set_voip_device_token_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The token lets anyone ring the device: the logs see its length only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetVoIPDeviceTokenRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetVoIPDeviceTokenResponse)

} // namespace client_server_protocol
