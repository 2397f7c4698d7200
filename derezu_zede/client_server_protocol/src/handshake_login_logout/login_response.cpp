#include "login_response.h"

#include "message_fields.h"

namespace client_server_protocol {

LoginResponse::LoginResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::LoginResponse, requestId, error)
    , m_userId(-1)
{
}

auto LoginResponse::wireFields()
{
    // Older servers leave out the user id and the cloud flag. The session id is a credential: the text names the
    // session by its hash.
    return messageFields(
        WithoutErrorSlot(), field<"m_status.name()">(&LoginResponse::m_status),
        field<"m_userSessionId.hash()">(&LoginResponse::m_userSessionId),
        whenPresent(field<"m_userId">(&LoginResponse::m_userId).orElse(-1)),
        whenPresent(field<"m_isCloudModeEnabled">(&LoginResponse::m_isCloudModeEnabled).orElse(false)));
}

TESMAR_MESSAGE_CODEC(LoginResponse)

} // namespace client_server_protocol
