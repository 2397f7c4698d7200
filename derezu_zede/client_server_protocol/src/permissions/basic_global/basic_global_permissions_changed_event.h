#pragma once

#include "global_permissions.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells every session the server-wide basic global permissions after a change.
// Its text names only the set, even for the null event.
class BasicGlobalPermissionsChangedEvent : public NetworkMessage
{
public:
    BasicGlobalPermissionsChangedEvent(); // the null event
    explicit BasicGlobalPermissionsChangedEvent(const GlobalPermissions &basicGlobalPermissions);

    const GlobalPermissions &basicGlobalPermissions() const { return m_basicGlobalPermissions; }

    static BasicGlobalPermissionsChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    GlobalPermissions m_basicGlobalPermissions;
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicGlobalPermissionsChangedEvent)

} // namespace client_server_protocol
