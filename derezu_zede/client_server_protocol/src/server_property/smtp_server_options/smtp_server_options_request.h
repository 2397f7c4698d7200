#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the mail server settings the server sends its mail with.
class SmtpServerOptionsRequest : public Request
{
#define SmtpServerOptionsRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(SmtpServerOptionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SmtpServerOptionsRequest)

} // namespace client_server_protocol
