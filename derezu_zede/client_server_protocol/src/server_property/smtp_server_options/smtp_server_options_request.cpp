#include "smtp_server_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SmtpServerOptionsRequest::SmtpServerOptionsRequest()
    : Request(NetworkMessageType::SmtpServerOptionsRequest)
{
}

SmtpServerOptionsRequest::SmtpServerOptionsRequest(quint32 requestId)
    : Request(NetworkMessageType::SmtpServerOptionsRequest, requestId)
{
}

auto SmtpServerOptionsRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SmtpServerOptionsRequest)

} // namespace client_server_protocol
