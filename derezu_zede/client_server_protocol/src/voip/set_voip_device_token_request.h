#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// Hands the server the VoIP push token of the client's device, with which incoming calls reach a session that has
// no connection.
class SetVoIPDeviceTokenRequest : public Request
{
#define SetVoIPDeviceTokenRequest_FIELDS(F) F(QString, voIPDeviceToken, {}, Length)
    TESMAR_REQUEST_FIELDS(SetVoIPDeviceTokenRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetVoIPDeviceTokenRequest)
TESMAR_ERROR_RESPONSE(SetVoIPDeviceTokenRequest, SetVoIPDeviceTokenResponse)

class SetVoIPDeviceTokenResponse : public Response
{
#define SetVoIPDeviceTokenResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetVoIPDeviceTokenResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetVoIPDeviceTokenResponse)

} // namespace client_server_protocol
