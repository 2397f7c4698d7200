/*
 * Generates the rename answer's codec and builds its error copy.
 */
#include "set_user_name_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserNameResponse)

QSharedPointer<Response> SetUserNameResponse::withError(const ResponseError &error) const
{
    // Passes m_userId on, which the two-argument constructor would leave at 0.
    return QSharedPointer<Response>(new SetUserNameResponse(requestId(), error, m_userId));
}

} // namespace client_server_protocol
