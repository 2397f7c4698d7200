/*
 * Encodes and decodes the answer to a password change.
 */
#include "set_user_password_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserPasswordResponse)

QSharedPointer<Response> SetUserPasswordResponse::withError(const ResponseError &error) const
{
    // Copies request id and user id, replacing only the error.
    return QSharedPointer<Response>(new SetUserPasswordResponse(requestId(), error, m_userId));
}

} // namespace client_server_protocol
