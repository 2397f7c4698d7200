#pragma once

#include "entity_enumerations.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets an account's status.
class SetUserStatusRequest : public Request
{
public:
    SetUserStatusRequest(); // the null request
    SetUserStatusRequest(quint32 requestId, qint64 userId, const UserStatus &userStatus);

    qint64 userId() const { return m_userId; }
    const UserStatus &userStatus() const { return m_userStatus; }

    static SetUserStatusRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    UserStatus m_userStatus = UserStatus(UserStatus::Active);
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserStatusRequest)

// Confirms a status change; an error when it was refused.
class SetUserStatusResponse : public Response
{
public:
    SetUserStatusResponse(); // the null response
    SetUserStatusResponse(quint32 requestId, const ResponseError &error);

    static SetUserStatusResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserStatusResponse)

} // namespace client_server_protocol
