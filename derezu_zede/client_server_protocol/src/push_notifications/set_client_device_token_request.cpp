#include "set_client_device_token_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The token lets anyone push to the device: the logs see its length only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetClientDeviceTokenRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetClientDeviceTokenResponse)

} // namespace client_server_protocol
