#include "set_smtp_server_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetSmtpServerOptionsRequest::SetSmtpServerOptionsRequest()
    : Request(NetworkMessageType::SetSmtpServerOptionsRequest)
{
}

SetSmtpServerOptionsRequest::SetSmtpServerOptionsRequest(quint32 requestId, const SmtpServerOptions &smtpServerOptions)
    : Request(NetworkMessageType::SetSmtpServerOptionsRequest, requestId)
    , m_smtpServerOptions(smtpServerOptions)
{
}

auto SetSmtpServerOptionsRequest::wireFields()
{
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_smtpServerOptions", StrictPackedWire<SmtpServerOptions>>(
                             &SetSmtpServerOptionsRequest::m_smtpServerOptions));
}

TESMAR_MESSAGE_CODEC(SetSmtpServerOptionsRequest)

SetSmtpServerOptionsResponse::SetSmtpServerOptionsResponse()
    : Response(NetworkMessageType::SetSmtpServerOptionsResponse)
{
}

SetSmtpServerOptionsResponse::SetSmtpServerOptionsResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetSmtpServerOptionsResponse, requestId, error)
{
}

auto SetSmtpServerOptionsResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetSmtpServerOptionsResponse)

} // namespace client_server_protocol
