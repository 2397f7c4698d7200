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
    LoginResponse(); // the null response: UnknownError, no session, user id 0
    // A refused request: UnknownError, no session, user id -1; the error stays in memory only.
    LoginResponse(quint32 requestId, const ResponseError &error);
    LoginResponse(quint32 requestId, LoginResponseStatus status, const QByteArray &userSessionId, qint64 userId,
                  bool isCloudModeEnabled);

    LoginResponseStatus status() const { return m_status; }
    const QByteArray &userSessionId() const { return m_userSessionId; }
    qint64 userId() const { return m_userId; }
    bool isCloudModeEnabled() const { return m_isCloudModeEnabled; }

    static LoginResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    LoginResponseStatus m_status = LoginResponseStatus::UnknownError;
    QByteArray m_userSessionId;
    qint64 m_userId = 0;
    bool m_isCloudModeEnabled = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(LoginResponse)

} // namespace client_server_protocol
