#include "set_issue_type_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetIssueTypeRequest::SetIssueTypeRequest()
    : Request(NetworkMessageType::SetIssueTypeRequest)
{
}

SetIssueTypeRequest::SetIssueTypeRequest(quint32 requestId, qint64 textMessageId, const IssueType &issueType)
    : Request(NetworkMessageType::SetIssueTypeRequest, requestId)
    , m_textMessageId(textMessageId)
    , m_issueType(issueType)
{
}

auto SetIssueTypeRequest::wireFields()
{
    // An issue type number outside its table refuses the request.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_textMessageId">(&SetIssueTypeRequest::m_textMessageId),
                         field<"m_issueType.name()">(&SetIssueTypeRequest::m_issueType));
}

TESMAR_MESSAGE_CODEC(SetIssueTypeRequest)

SetIssueTypeResponse::SetIssueTypeResponse()
    : Response(NetworkMessageType::SetIssueTypeResponse)
{
}

SetIssueTypeResponse::SetIssueTypeResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetIssueTypeResponse, requestId, error)
{
}

auto SetIssueTypeResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetIssueTypeResponse)

} // namespace client_server_protocol
