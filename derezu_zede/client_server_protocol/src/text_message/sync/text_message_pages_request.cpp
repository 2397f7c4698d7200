/*
 * Builds the request's codec; a list holding only the room id decodes with 10 entries per page.
 */
#include "text_message_pages_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TextMessagePagesRequest)

} // namespace client_server_protocol
