#pragma once

#include "permission.h"
#include "request_registry.h"

class Engine;
class ZureduDovado;

namespace client_server_protocol {
class NetworkMessage;
} // namespace client_server_protocol

namespace network_message_processor_impl {

// Whether one user may send one message: the permission rule of the message type's row in the request registry
// (request_registry.cpp), applied for this user on the spot.
class PermissionChecker
{
public:
    explicit PermissionChecker(const RuleInputs &inputs);
    // Without a server: a rule that asks for the sessions finds none.
    PermissionChecker(qint64 userId, Engine *engine);
    // For the requester of a running server: its engine, its sessions and its switches.
    PermissionChecker(qint64 userId, const QByteArray &userSessionId, ZureduDovado *server);

    Permission checkPermission(const client_server_protocol::NetworkMessage &networkMessage) const;
    // The same with the row already found (null for a type without one), in the rule's own words.
    RuleVerdict judge(const RequestRegistration *registration,
                      const client_server_protocol::NetworkMessage &networkMessage) const;

private:
    RuleInputs m_inputs;
};

} // namespace network_message_processor_impl
