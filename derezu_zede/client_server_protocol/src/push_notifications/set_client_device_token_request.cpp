#include "set_client_device_token_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetClientDeviceTokenRequest::wireFields()
{
    // The token lets anyone push to the device: the logs see its length only.
    return messageFields(field<"m_clientDeviceToken.length()">(&SetClientDeviceTokenRequest::m_clientDeviceToken));
}

TESMAR_MESSAGE_CODEC(SetClientDeviceTokenRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetClientDeviceTokenResponse)

} // namespace client_server_protocol
