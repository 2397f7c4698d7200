#include "smtp_server_options_response.h"

#include "message_fields.h"

namespace client_server_protocol {

SmtpServerOptionsResponse::SmtpServerOptionsResponse()
    : Response(NetworkMessageType::SmtpServerOptionsResponse)
{
}

SmtpServerOptionsResponse::SmtpServerOptionsResponse(quint32 requestId, const ResponseError &error,
                                                     const SmtpServerOptions &smtpServerOptions)
    : Response(NetworkMessageType::SmtpServerOptionsResponse, requestId, error)
    , m_smtpServerOptions(smtpServerOptions)
{
}

auto SmtpServerOptionsResponse::wireFields()
{
    return messageFields(
        field<"m_smtpServerOptions", PackedWire<SmtpServerOptions>>(&SmtpServerOptionsResponse::m_smtpServerOptions));
}

TESMAR_MESSAGE_CODEC(SmtpServerOptionsResponse)

} // namespace client_server_protocol
