#include "set_issue_status_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetIssueStatusRequest::wireFields()
{
    // A status number outside its table (6 among them) refuses the request.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_textMessageId">(&SetIssueStatusRequest::m_textMessageId),
                         field<"m_issueStatus.name()">(&SetIssueStatusRequest::m_issueStatus));
}

TESMAR_MESSAGE_CODEC(SetIssueStatusRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetIssueStatusResponse)

} // namespace client_server_protocol
