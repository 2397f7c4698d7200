#include "set_issue_type_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// An issue type number outside its table refuses the request.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetIssueTypeRequest, MessageForm{.nullLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetIssueTypeResponse)

} // namespace client_server_protocol
