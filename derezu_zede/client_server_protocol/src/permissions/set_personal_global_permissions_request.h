#pragma once

#include "global_permissions.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Replaces one user's personal global permissions with a complete new set.
class SetPersonalGlobalPermissionsRequest : public Request
{
public:
    SetPersonalGlobalPermissionsRequest(); // the null request
    SetPersonalGlobalPermissionsRequest(quint32 requestId, qint64 userId,
                                        const GlobalPermissions &personalGlobalPermissions);

    qint64 userId() const { return m_userId; }
    const GlobalPermissions &personalGlobalPermissions() const { return m_personalGlobalPermissions; }

    static SetPersonalGlobalPermissionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    GlobalPermissions m_personalGlobalPermissions;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPersonalGlobalPermissionsRequest)

// Confirms that the user's new set is stored, or tells why it is not.
class SetPersonalGlobalPermissionsResponse : public Response
{
public:
    SetPersonalGlobalPermissionsResponse(); // the null response
    SetPersonalGlobalPermissionsResponse(quint32 requestId, const ResponseError &error);

    static SetPersonalGlobalPermissionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPersonalGlobalPermissionsResponse)

} // namespace client_server_protocol
