/*
 * Builds refused logins and the codec, which leaves their error off the wire.
 */
#include "login_response.h"

#include "message_fields.h"

namespace client_server_protocol {

// The field list's {} would give user id 0, so -1 is set here.
LoginResponse::LoginResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::LoginResponse, requestId, error)
    , m_userId(-1)
{
}

LoginResponse LoginResponse::pausedRefusal(quint32 requestId, bool isCloudModeEnabled)
{
    LoginResponse response(requestId, ResponseError::loginsPaused());
    // Replaces the constructor's UnknownError, so clients read 2 while the error in memory stays
    // loginsPaused.
    response.m_status = LoginResponseStatus::InvalidPasswordError;
    response.m_isCloudModeEnabled = isCloudModeEnabled;
    return response;
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(LoginResponse, WithoutErrorSlot())

} // namespace client_server_protocol
