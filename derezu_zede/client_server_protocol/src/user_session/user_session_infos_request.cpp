/*
 * Generates the codec of the session list request, with its own label for the null form.
 */
#include "user_session_infos_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserSessionInfosRequest, MessageForm{.nullLabel = "isNull()"})

} // namespace client_server_protocol
