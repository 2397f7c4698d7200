#include "send_test_email_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SendTestEmailRequest::SendTestEmailRequest()
    : Request(NetworkMessageType::SendTestEmailRequest)
{
}

SendTestEmailRequest::SendTestEmailRequest(quint32 requestId, const QString &recipientEmailAddress)
    : Request(NetworkMessageType::SendTestEmailRequest, requestId)
    , m_recipientEmailAddress(recipientEmailAddress)
{
}

auto SendTestEmailRequest::wireFields()
{
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_recipientEmailAddress">(&SendTestEmailRequest::m_recipientEmailAddress));
}

TESMAR_MESSAGE_CODEC(SendTestEmailRequest)

} // namespace client_server_protocol
