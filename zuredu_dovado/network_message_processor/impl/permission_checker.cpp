#include "permission_checker.h"

#include "request_registry.h"

#include "network_message.h"

namespace network_message_processor_impl {

PermissionChecker::PermissionChecker(qint64 userId, Engine *engine)
    : m_userId(userId)
    , m_engine(engine)
{
}

Permission PermissionChecker::checkPermission(const client_server_protocol::NetworkMessage &networkMessage) const
{
    const RequestRegistration *registration = findRequestRegistration(networkMessage.type());
    if (!registration)
        return refuseUnexpectedMessage(networkMessage);
    return registration->permission(networkMessage, m_userId, m_engine);
}

} // namespace network_message_processor_impl
