#include "set_issue_assignees_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetIssueAssigneesRequest::SetIssueAssigneesRequest()
    : Request(NetworkMessageType::SetIssueAssigneesRequest)
{
}

SetIssueAssigneesRequest::SetIssueAssigneesRequest(quint32 requestId, qint64 textMessageId,
                                                   const FlatSet<qint64> &issueAssigneesUserIds)
    : Request(NetworkMessageType::SetIssueAssigneesRequest, requestId)
    , m_textMessageId(textMessageId)
    , m_issueAssigneesUserIds(issueAssigneesUserIds)
{
}

auto SetIssueAssigneesRequest::wireFields()
{
    // The received ids are sorted and cleared of repeats, and written so.
    return messageFields(field<"m_textMessageId">(&SetIssueAssigneesRequest::m_textMessageId),
                         field<"m_issueAssigneesUserIds">(&SetIssueAssigneesRequest::m_issueAssigneesUserIds));
}

TESMAR_MESSAGE_CODEC(SetIssueAssigneesRequest)

SetIssueAssigneesResponse::SetIssueAssigneesResponse()
    : Response(NetworkMessageType::SetIssueAssigneesResponse)
{
}

SetIssueAssigneesResponse::SetIssueAssigneesResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetIssueAssigneesResponse, requestId, error)
{
}

auto SetIssueAssigneesResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetIssueAssigneesResponse)

} // namespace client_server_protocol
