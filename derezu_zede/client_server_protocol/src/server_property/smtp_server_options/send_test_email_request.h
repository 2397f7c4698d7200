#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Has the server send one test mail with the stored settings to the address.
class SendTestEmailRequest : public Request
{
#define SendTestEmailRequest_FIELDS(F) F(QString, recipientEmailAddress, {}, Value)
    TESMAR_REQUEST_FIELDS(SendTestEmailRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SendTestEmailRequest)

} // namespace client_server_protocol
