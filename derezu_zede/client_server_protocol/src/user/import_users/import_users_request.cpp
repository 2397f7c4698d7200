#include "import_users_request.h"

#include "message_fields.h"
#include "user_list_wires.h"

namespace client_server_protocol {

// The text names no request id.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(ImportUsersRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(ImportUsersResponse)

} // namespace client_server_protocol
