/*
 * Generates the codec of the verification-code request from the field list in its header.
 */
#include "send_email_address_verification_code_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendEmailAddressVerificationCodeRequest)

} // namespace client_server_protocol
