#include "set_client_device_token_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetClientDeviceTokenRequest::SetClientDeviceTokenRequest()
    : Request(NetworkMessageType::SetClientDeviceTokenRequest)
{
}

SetClientDeviceTokenRequest::SetClientDeviceTokenRequest(quint32 requestId, const QString &clientDeviceToken)
    : Request(NetworkMessageType::SetClientDeviceTokenRequest, requestId)
    , m_clientDeviceToken(clientDeviceToken)
{
}

auto SetClientDeviceTokenRequest::wireFields()
{
    // The token lets anyone push to the device: the logs see its length only.
    return messageFields(field<"m_clientDeviceToken.length()">(&SetClientDeviceTokenRequest::m_clientDeviceToken));
}

TESMAR_MESSAGE_CODEC(SetClientDeviceTokenRequest)

SetClientDeviceTokenResponse::SetClientDeviceTokenResponse()
    : Response(NetworkMessageType::SetClientDeviceTokenResponse)
{
}

SetClientDeviceTokenResponse::SetClientDeviceTokenResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetClientDeviceTokenResponse, requestId, error)
{
}

auto SetClientDeviceTokenResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetClientDeviceTokenResponse)

} // namespace client_server_protocol
