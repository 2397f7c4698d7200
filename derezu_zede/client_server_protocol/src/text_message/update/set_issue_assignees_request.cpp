#include "set_issue_assignees_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetIssueAssigneesRequest::wireFields()
{
    // The received ids are sorted and cleared of repeats, and written so.
    return messageFields(field<"m_textMessageId">(&SetIssueAssigneesRequest::m_textMessageId),
                         field<"m_issueAssigneesUserIds">(&SetIssueAssigneesRequest::m_issueAssigneesUserIds));
}

TESMAR_MESSAGE_CODEC(SetIssueAssigneesRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetIssueAssigneesResponse)

} // namespace client_server_protocol
