#include "check_email_address_verification_code_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The code proves the address: the logs see its length only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(CheckEmailAddressVerificationCodeRequest)

} // namespace client_server_protocol
