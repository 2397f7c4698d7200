#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Replaces the users assigned to an issue; no ids means no assignees.
class SetIssueAssigneesRequest : public Request
{
#define SetIssueAssigneesRequest_FIELDS(F)                                                                             \
    F(qint64, textMessageId, {}, Value)                                                                                \
    F(FlatSet<qint64>, issueAssigneesUserIds, {}, Value)
    TESMAR_REQUEST_FIELDS(SetIssueAssigneesRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIssueAssigneesRequest)
TESMAR_ERROR_RESPONSE(SetIssueAssigneesRequest, SetIssueAssigneesResponse)

// Confirms new assignees; an error when the request was refused or the message is unknown.
class SetIssueAssigneesResponse : public Response
{
#define SetIssueAssigneesResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetIssueAssigneesResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetIssueAssigneesResponse)

} // namespace client_server_protocol
