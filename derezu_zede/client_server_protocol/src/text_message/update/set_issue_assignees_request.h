#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Replaces the users assigned to an issue; no ids means no assignees.
class SetIssueAssigneesRequest : public Request
{
public:
    SetIssueAssigneesRequest(); // the null request
    SetIssueAssigneesRequest(quint32 requestId, qint64 textMessageId, const FlatSet<qint64> &issueAssigneesUserIds);

    qint64 textMessageId() const { return m_textMessageId; }
    const FlatSet<qint64> &issueAssigneesUserIds() const { return m_issueAssigneesUserIds; }

    static SetIssueAssigneesRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_textMessageId = 0;
    FlatSet<qint64> m_issueAssigneesUserIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIssueAssigneesRequest)

// Confirms new assignees; an error when the request was refused or the message is unknown.
class SetIssueAssigneesResponse : public Response
{
public:
    SetIssueAssigneesResponse(); // the null response
    SetIssueAssigneesResponse(quint32 requestId, const ResponseError &error);

    static SetIssueAssigneesResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIssueAssigneesResponse)

} // namespace client_server_protocol
