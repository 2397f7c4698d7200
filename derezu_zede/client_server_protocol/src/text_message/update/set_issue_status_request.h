#pragma once

#include "entity_enumerations.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the issue status of a text message.
class SetIssueStatusRequest : public Request
{
public:
    SetIssueStatusRequest(); // the null request: request id 0, message id -1, Backlog
    SetIssueStatusRequest(quint32 requestId, qint64 textMessageId, const IssueStatus &issueStatus);

    qint64 textMessageId() const { return m_textMessageId; }
    const IssueStatus &issueStatus() const { return m_issueStatus; }

    static SetIssueStatusRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_textMessageId = -1;
    IssueStatus m_issueStatus = IssueStatus(IssueStatus::Backlog);
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIssueStatusRequest)

// Confirms an issue status change; an error when the request was refused or the message is unknown.
class SetIssueStatusResponse : public Response
{
public:
    SetIssueStatusResponse(); // the null response
    SetIssueStatusResponse(quint32 requestId, const ResponseError &error);

    static SetIssueStatusResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIssueStatusResponse)

} // namespace client_server_protocol
