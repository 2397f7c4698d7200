#include "set_voip_device_token_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetVoIPDeviceTokenRequest::SetVoIPDeviceTokenRequest()
    : Request(NetworkMessageType::SetVoIPDeviceTokenRequest)
{
}

SetVoIPDeviceTokenRequest::SetVoIPDeviceTokenRequest(quint32 requestId, const QString &voIPDeviceToken)
    : Request(NetworkMessageType::SetVoIPDeviceTokenRequest, requestId)
    , m_voIPDeviceToken(voIPDeviceToken)
{
}

auto SetVoIPDeviceTokenRequest::wireFields()
{
    // The token lets anyone ring the device: the logs see its length only.
    return messageFields(field<"m_voIPDeviceToken.length()">(&SetVoIPDeviceTokenRequest::m_voIPDeviceToken));
}

TESMAR_MESSAGE_CODEC(SetVoIPDeviceTokenRequest)

SetVoIPDeviceTokenResponse::SetVoIPDeviceTokenResponse()
    : Response(NetworkMessageType::SetVoIPDeviceTokenResponse)
{
}

SetVoIPDeviceTokenResponse::SetVoIPDeviceTokenResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetVoIPDeviceTokenResponse, requestId, error)
{
}

auto SetVoIPDeviceTokenResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetVoIPDeviceTokenResponse)

} // namespace client_server_protocol
