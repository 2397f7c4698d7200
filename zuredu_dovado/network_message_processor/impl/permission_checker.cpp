/*
 * Applies the permission rule of a message type's row to one user: the constructors gather the
 * inputs a rule may read, checkPermission() finds the row by type, and judge() runs its rule or
 * refuses.
 */
#include "permission_checker.h"

#include "diagnostics/crash_report_handlers.h"

#include "network_message.h"
#include "zuredu_dovado.h"

namespace network_message_processor_impl {

PermissionChecker::PermissionChecker(const RuleInputs &inputs)
    : m_inputs(inputs)
{
}

PermissionChecker::PermissionChecker(qint64 userId, Engine *engine)
    : m_inputs{userId, QByteArray(), engine, nullptr, SimulateServerCrashRequestHandler::isCrashSimulationAllowed()}
{
}

// The inputs are filled by position, so their order must follow the members of RuleInputs.
PermissionChecker::PermissionChecker(qint64 userId, const QByteArray &userSessionId, ZureduDovado *server)
    : m_inputs{userId, userSessionId, server->engine(), server->userSessionPool(),
               SimulateServerCrashRequestHandler::isCrashSimulationAllowed()}
{
}

Permission PermissionChecker::checkPermission(const client_server_protocol::NetworkMessage &networkMessage) const
{
    // Keeps only the permission of the verdict: a grant returned here may still be one with a
    // limited answer.
    return judge(findRequestRegistration(networkMessage.type()), networkMessage).permission;
}

RuleVerdict PermissionChecker::judge(const RequestRegistration *registration,
                                     const client_server_protocol::NetworkMessage &networkMessage) const
{
    // A type served before login has no rule: whoever sends it meets its handler, never a check.
    if (!registration || !registration->rule)
        return refuseUnexpectedMessage(networkMessage);
    return registration->rule(networkMessage, m_inputs);
}

} // namespace network_message_processor_impl
