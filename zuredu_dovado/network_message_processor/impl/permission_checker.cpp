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
    return judge(findRequestRegistration(networkMessage.type()), networkMessage).permission;
}

RuleVerdict PermissionChecker::judge(const RequestRegistration *registration,
                                     const client_server_protocol::NetworkMessage &networkMessage) const
{
    // A type served before login has no rule: whoever sends it meets its handler, never a check.
    if (!registration || !registration->rule)
        return refuseUnexpectedMessage(networkMessage);
    return registration->rule(networkMessage, m_userId, m_engine);
}

} // namespace network_message_processor_impl
