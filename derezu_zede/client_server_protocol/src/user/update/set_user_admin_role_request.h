#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Grants (true) or withdraws (false) an account's administrator role.
class SetUserAdminRoleRequest : public Request
{
public:
    SetUserAdminRoleRequest(); // the null request
    SetUserAdminRoleRequest(quint32 requestId, qint64 userId, bool isAdmin);

    qint64 userId() const { return m_userId; }
    bool isAdmin() const { return m_isAdmin; }

    static SetUserAdminRoleRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    bool m_isAdmin = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserAdminRoleRequest)

// Confirms an administrator role change; an error when it was refused.
class SetUserAdminRoleResponse : public Response
{
public:
    SetUserAdminRoleResponse(); // the null response
    SetUserAdminRoleResponse(quint32 requestId, const ResponseError &error);

    static SetUserAdminRoleResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserAdminRoleResponse)

} // namespace client_server_protocol
