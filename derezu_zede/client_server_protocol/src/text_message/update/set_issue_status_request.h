#pragma once

#include "entity_enumerations.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the issue status of a text message.
class SetIssueStatusRequest : public Request
{
#define SetIssueStatusRequest_FIELDS(F)                                                                                \
    F(qint64, textMessageId, {-1}, Value)                                                                              \
    F(IssueStatus, issueStatus, {IssueStatus(IssueStatus::Backlog)}, Name)
    TESMAR_REQUEST_FIELDS(SetIssueStatusRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIssueStatusRequest)
TESMAR_ERROR_RESPONSE(SetIssueStatusRequest, SetIssueStatusResponse)

// Confirms an issue status change; an error when the request was refused or the message is unknown.
class SetIssueStatusResponse : public Response
{
#define SetIssueStatusResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetIssueStatusResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIssueStatusResponse)

} // namespace client_server_protocol
