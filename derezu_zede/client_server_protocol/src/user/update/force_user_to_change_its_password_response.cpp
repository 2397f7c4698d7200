#include "force_user_to_change_its_password_response.h"

#include "message_fields.h"

namespace client_server_protocol {

ForceUserToChangeItsPasswordResponse::ForceUserToChangeItsPasswordResponse()
    : Response(NetworkMessageType::ForceUserToChangeItsPasswordResponse)
{
}

ForceUserToChangeItsPasswordResponse::ForceUserToChangeItsPasswordResponse(quint32 requestId,
                                                                           const ResponseError &error, qint64 userId,
                                                                           const QString &newTemporaryPassword)
    : Response(NetworkMessageType::ForceUserToChangeItsPasswordResponse, requestId, error)
    , m_userId(userId)
    , m_newTemporaryPassword(newTemporaryPassword)
{
}

auto ForceUserToChangeItsPasswordResponse::wireFields()
{
    return messageFields(
        field<"m_userId">(&ForceUserToChangeItsPasswordResponse::m_userId),
        field<"m_newTemporaryPassword.length()">(&ForceUserToChangeItsPasswordResponse::m_newTemporaryPassword));
}

TESMAR_MESSAGE_CODEC(ForceUserToChangeItsPasswordResponse)

} // namespace client_server_protocol
