#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// Hands the server the device token that the push service (Apple's or Google's) gave the client's device; the
// server ends the user's other sessions with the same token.
class SetClientDeviceTokenRequest : public Request
{
#define SetClientDeviceTokenRequest_FIELDS(F) F(QString, clientDeviceToken, {}, Length)
    TESMAR_REQUEST_FIELDS(SetClientDeviceTokenRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetClientDeviceTokenRequest)

// Confirms the token; always without error, also when the session was not found.
class SetClientDeviceTokenResponse : public Response
{
#define SetClientDeviceTokenResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetClientDeviceTokenResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetClientDeviceTokenResponse)

} // namespace client_server_protocol
