#pragma once

#include "entity_enumerations.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the issue type of a text message.
class SetIssueTypeRequest : public Request
{
public:
    SetIssueTypeRequest(); // the null request: request id 0, message id -1, Task
    SetIssueTypeRequest(quint32 requestId, qint64 textMessageId, const IssueType &issueType);

    qint64 textMessageId() const { return m_textMessageId; }
    const IssueType &issueType() const { return m_issueType; }

    static SetIssueTypeRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_textMessageId = -1;
    IssueType m_issueType = IssueType(IssueType::Task);
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIssueTypeRequest)

// Confirms an issue type change; an error when the request was refused or the message is unknown.
class SetIssueTypeResponse : public Response
{
public:
    SetIssueTypeResponse(); // the null response
    SetIssueTypeResponse(quint32 requestId, const ResponseError &error);

    static SetIssueTypeResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIssueTypeResponse)

} // namespace client_server_protocol
