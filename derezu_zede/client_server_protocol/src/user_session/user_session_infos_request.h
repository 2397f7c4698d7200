#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the sessions of a user; request handling decides whose sessions the requester may see.
class UserSessionInfosRequest : public Request
{
public:
    UserSessionInfosRequest(); // the null request
    UserSessionInfosRequest(quint32 requestId, qint64 userId);

    qint64 userId() const { return m_userId; }

    static UserSessionInfosRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSessionInfosRequest)

} // namespace client_server_protocol
