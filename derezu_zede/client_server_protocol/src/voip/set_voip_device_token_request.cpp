#include "set_voip_device_token_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetVoIPDeviceTokenRequest::wireFields()
{
    // The token lets anyone ring the device: the logs see its length only.
    return messageFields(field<"m_voIPDeviceToken.length()">(&SetVoIPDeviceTokenRequest::m_voIPDeviceToken));
}

TESMAR_MESSAGE_CODEC(SetVoIPDeviceTokenRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetVoIPDeviceTokenResponse)

} // namespace client_server_protocol
