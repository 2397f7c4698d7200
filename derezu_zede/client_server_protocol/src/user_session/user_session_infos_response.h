#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user_session_info_list.h"

namespace client_server_protocol {

// The sessions of one user, each described by its id hash, start, client address and client type.
class UserSessionInfosResponse : public Response
{
public:
    UserSessionInfosResponse(); // the null response
    UserSessionInfosResponse(quint32 requestId, const ResponseError &error, qint64 userId,
                             const UserSessionInfoList &userSessionInfos);

    qint64 userId() const { return m_userId; }
    const UserSessionInfoList &userSessionInfos() const { return m_userSessionInfos; }

    static UserSessionInfosResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    UserSessionInfoList m_userSessionInfos;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSessionInfosResponse)

} // namespace client_server_protocol
