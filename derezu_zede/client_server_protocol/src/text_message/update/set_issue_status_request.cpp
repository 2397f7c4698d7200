#include "set_issue_status_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetIssueStatusRequest::SetIssueStatusRequest()
    : Request(NetworkMessageType::SetIssueStatusRequest)
{
}

SetIssueStatusRequest::SetIssueStatusRequest(quint32 requestId, qint64 textMessageId, const IssueStatus &issueStatus)
    : Request(NetworkMessageType::SetIssueStatusRequest, requestId)
    , m_textMessageId(textMessageId)
    , m_issueStatus(issueStatus)
{
}

auto SetIssueStatusRequest::wireFields()
{
    // A status number outside its table (6 among them) refuses the request.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_textMessageId">(&SetIssueStatusRequest::m_textMessageId),
                         field<"m_issueStatus.name()">(&SetIssueStatusRequest::m_issueStatus));
}

TESMAR_MESSAGE_CODEC(SetIssueStatusRequest)

SetIssueStatusResponse::SetIssueStatusResponse()
    : Response(NetworkMessageType::SetIssueStatusResponse)
{
}

SetIssueStatusResponse::SetIssueStatusResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetIssueStatusResponse, requestId, error)
{
}

auto SetIssueStatusResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetIssueStatusResponse)

} // namespace client_server_protocol
