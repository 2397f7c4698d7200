#pragma once

#include "login_response_status.h"
#include "network_message_class.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// The outcome of a login: on success the new user session's id and the user's id. Failure travels in the status
// (with an empty session id and user id -1): there is no error slot.
class LoginResponse : public Response
{
public:
    // A refused request: UnknownError, no session, user id -1; the error stays in memory only.
    LoginResponse(quint32 requestId, const ResponseError &error);
    // A login refused while failed logins pause it: on the wire the answer to a wrong password, which framed clients
    // know; in memory it carries ResponseError::loginsPaused, by which the web API answers it as a pause.
    static LoginResponse pausedRefusal(quint32 requestId, bool isCloudModeEnabled);

#define LoginResponse_FIELDS(F)                                                                                        \
    F(LoginResponseStatus, status, {LoginResponseStatus::UnknownError}, Name)                                          \
    /* A credential: the text names the session by its hash. */                                                        \
    F(QByteArray, userSessionId, {}, Hash)                                                                             \
    /* Older servers leave out the user id and the cloud flag. */                                                      \
    F(qint64, userId, {}, Value, Optional(-1))                                                                         \
    F(bool, isCloudModeEnabled, {}, Value, Optional(false))
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(LoginResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(LoginResponse)

} // namespace client_server_protocol
