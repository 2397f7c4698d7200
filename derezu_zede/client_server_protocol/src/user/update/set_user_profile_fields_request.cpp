#include "set_user_profile_fields_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// Bytes that are no profile give the default record; the request stays valid.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserProfileFieldsRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserProfileFieldsResponse)

} // namespace client_server_protocol
