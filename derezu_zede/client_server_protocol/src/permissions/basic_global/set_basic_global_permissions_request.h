#pragma once

#include "global_permissions.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Replaces the server-wide basic global permissions with a complete new set.
class SetBasicGlobalPermissionsRequest : public Request
{
public:
    SetBasicGlobalPermissionsRequest(); // the null request
    SetBasicGlobalPermissionsRequest(quint32 requestId, const GlobalPermissions &basicGlobalPermissions);

    const GlobalPermissions &basicGlobalPermissions() const { return m_basicGlobalPermissions; }

    static SetBasicGlobalPermissionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    GlobalPermissions m_basicGlobalPermissions;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetBasicGlobalPermissionsRequest)

// Confirms that the new set is stored, or tells why it is not.
class SetBasicGlobalPermissionsResponse : public Response
{
public:
    SetBasicGlobalPermissionsResponse(); // the null response
    SetBasicGlobalPermissionsResponse(quint32 requestId, const ResponseError &error);

    static SetBasicGlobalPermissionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetBasicGlobalPermissionsResponse)

} // namespace client_server_protocol
