#include "delete_user_session_request.h"

#include "message_fields.h"

namespace client_server_protocol {

DeleteUserSessionRequest::DeleteUserSessionRequest()
    : Request(NetworkMessageType::DeleteUserSessionRequest)
{
}

DeleteUserSessionRequest::DeleteUserSessionRequest(quint32 requestId, const QByteArray &userSessionIdHash)
    : Request(NetworkMessageType::DeleteUserSessionRequest, requestId)
    , m_userSessionIdHash(userSessionIdHash)
{
}

auto DeleteUserSessionRequest::wireFields()
{
    // The hash is raw bytes, so it prints in hexadecimal; any bytes, none included, are taken as the hash.
    return messageFields(MessageForm{.logReaderError = true},
                         field<"userSessionIdHash">(&DeleteUserSessionRequest::m_userSessionIdHash));
}

TESMAR_MESSAGE_CODEC(DeleteUserSessionRequest)

DeleteUserSessionResponse::DeleteUserSessionResponse()
    : Response(NetworkMessageType::DeleteUserSessionResponse)
{
}

DeleteUserSessionResponse::DeleteUserSessionResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::DeleteUserSessionResponse, requestId, error)
{
}

auto DeleteUserSessionResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(DeleteUserSessionResponse)

} // namespace client_server_protocol
