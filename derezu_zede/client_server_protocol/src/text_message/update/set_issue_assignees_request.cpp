#include "set_issue_assignees_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The received ids are sorted and cleared of repeats, and written so.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetIssueAssigneesRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetIssueAssigneesResponse)

} // namespace client_server_protocol
