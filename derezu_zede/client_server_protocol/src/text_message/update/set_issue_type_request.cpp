#include "set_issue_type_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetIssueTypeRequest::wireFields()
{
    // An issue type number outside its table refuses the request.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_textMessageId">(&SetIssueTypeRequest::m_textMessageId),
                         field<"m_issueType.name()">(&SetIssueTypeRequest::m_issueType));
}

TESMAR_MESSAGE_CODEC(SetIssueTypeRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetIssueTypeResponse)

} // namespace client_server_protocol
