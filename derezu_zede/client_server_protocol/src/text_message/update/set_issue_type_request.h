#pragma once

#include "entity_enumerations.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the issue type of a text message.
class SetIssueTypeRequest : public Request
{
#define SetIssueTypeRequest_FIELDS(F)                                                                                  \
    F(qint64, textMessageId, {-1}, Value)                                                                              \
    F(IssueType, issueType, {IssueType(IssueType::Task)}, Name)
    TESMAR_REQUEST_FIELDS(SetIssueTypeRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIssueTypeRequest)
TESMAR_ERROR_RESPONSE(SetIssueTypeRequest, SetIssueTypeResponse)

// Confirms an issue type change; an error when the request was refused or the message is unknown.
class SetIssueTypeResponse : public Response
{
#define SetIssueTypeResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetIssueTypeResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIssueTypeResponse)

} // namespace client_server_protocol
