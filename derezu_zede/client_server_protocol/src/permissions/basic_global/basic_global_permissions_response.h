#pragma once

#include "global_permissions.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The server-wide basic global permissions as stored. It carries no error: a logged-in user may always read them.
class BasicGlobalPermissionsResponse : public Response
{
public:
    BasicGlobalPermissionsResponse(); // the null response
    BasicGlobalPermissionsResponse(quint32 requestId, const GlobalPermissions &basicGlobalPermissions);

    const GlobalPermissions &basicGlobalPermissions() const { return m_basicGlobalPermissions; }

    static BasicGlobalPermissionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    GlobalPermissions m_basicGlobalPermissions;
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicGlobalPermissionsResponse)

} // namespace client_server_protocol
