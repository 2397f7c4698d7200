#include "send_test_email_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendTestEmailResponse, WithoutErrorSlot())

} // namespace client_server_protocol
