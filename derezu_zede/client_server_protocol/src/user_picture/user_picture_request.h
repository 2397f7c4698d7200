#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for a user's picture unless the client's copy, of the given last-modified time, is current.
class UserPictureRequest : public Request
{
public:
    UserPictureRequest(); // the null request
    UserPictureRequest(quint32 requestId, qint64 userId, qint64 userPictureLastModifiedUtcMillis);

    qint64 userId() const { return m_userId; }
    qint64 userPictureLastModifiedUtcMillis() const { return m_userPictureLastModifiedUtcMillis; }

    static UserPictureRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    qint64 m_userPictureLastModifiedUtcMillis = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserPictureRequest)

} // namespace client_server_protocol
