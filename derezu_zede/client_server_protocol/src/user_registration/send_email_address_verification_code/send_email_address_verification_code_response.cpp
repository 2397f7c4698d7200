#include "send_email_address_verification_code_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendEmailAddressVerificationCodeResponse, WithoutErrorSlot())

} // namespace client_server_protocol
