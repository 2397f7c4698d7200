#include "send_test_email_response.h"

#include "message_fields.h"

namespace client_server_protocol {

SendTestEmailResponse::SendTestEmailResponse()
    : Response(NetworkMessageType::SendTestEmailResponse)
{
}

SendTestEmailResponse::SendTestEmailResponse(quint32 requestId, const QString &errorText)
    : Response(NetworkMessageType::SendTestEmailResponse, requestId, ResponseError())
    , m_errorText(errorText)
{
}

auto SendTestEmailResponse::wireFields()
{
    return messageFields(WithoutErrorSlot(), field<"m_errorText">(&SendTestEmailResponse::m_errorText));
}

TESMAR_MESSAGE_CODEC(SendTestEmailResponse)

} // namespace client_server_protocol
