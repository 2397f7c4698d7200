#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "smtp_server_options.h"

namespace client_server_protocol {

// Replaces the mail server settings with a complete new record.
// A record that does not decode refuses the request: the handler must never store a null record.
class SetSmtpServerOptionsRequest : public Request
{
#define SetSmtpServerOptionsRequest_FIELDS(F)                                                                          \
    F(SmtpServerOptions, smtpServerOptions, {}, Value, Required, StrictPackedWire<SmtpServerOptions>)
    TESMAR_REQUEST_FIELDS(SetSmtpServerOptionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetSmtpServerOptionsRequest)

// Confirms that the new mail server settings are stored.
class SetSmtpServerOptionsResponse : public Response
{
#define SetSmtpServerOptionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetSmtpServerOptionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetSmtpServerOptionsResponse)

} // namespace client_server_protocol
