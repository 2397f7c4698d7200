#pragma once

#include "network_message_class.h"
#include "response.h"
#include "smtp_server_options.h"

namespace client_server_protocol {

// The mail server settings as the server holds them; their text shows the password by its length only.
class SmtpServerOptionsResponse : public Response
{
#define SmtpServerOptionsResponse_FIELDS(F)                                                                            \
    F(SmtpServerOptions, smtpServerOptions, {}, Value, Required, PackedWire<SmtpServerOptions>)
    TESMAR_RESPONSE_FIELDS(SmtpServerOptionsResponse)

public:
    // The failure form: the error, no record.
    SmtpServerOptionsResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::SmtpServerOptionsResponse, requestId, error)
    {
    }
};

TESMAR_NETWORK_MESSAGE_CLASS(SmtpServerOptionsResponse)

} // namespace client_server_protocol
