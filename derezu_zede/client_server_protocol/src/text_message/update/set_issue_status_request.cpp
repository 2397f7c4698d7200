#include "set_issue_status_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// A status number outside its table (6 among them) refuses the request.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetIssueStatusRequest, MessageForm{.nullLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetIssueStatusResponse)

} // namespace client_server_protocol
