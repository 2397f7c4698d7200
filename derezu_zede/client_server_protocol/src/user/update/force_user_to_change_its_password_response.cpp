/*
 * Generates the codec of the temporary password answer and builds its error copy.
 */
#include "force_user_to_change_its_password_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(ForceUserToChangeItsPasswordResponse)

QSharedPointer<Response> ForceUserToChangeItsPasswordResponse::withError(const ResponseError &error) const
{
    // Keeps the request id and user id but drops any password.
    return QSharedPointer<Response>(new ForceUserToChangeItsPasswordResponse(requestId(), error, m_userId, QString()));
}

} // namespace client_server_protocol
