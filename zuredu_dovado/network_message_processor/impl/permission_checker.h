#pragma once

#include "permission.h"

class Engine;

namespace client_server_protocol {
class CreateAttachmentRequest;
class CreateTextMessageRequest;
class NetworkMessage;
class UpdateTextMessageRequest;
} // namespace client_server_protocol

namespace network_message_processor_impl {

// Whether one user may send one message: the permission watcher of the message's type, built for this user on the
// spot, or a decision of the checker's own for the few types that need one.
class PermissionChecker
{
public:
    PermissionChecker(qint64 userId, Engine *engine);

    Permission checkPermission(const client_server_protocol::NetworkMessage &networkMessage) const;

private:
    // The types the checker decides itself, from what the engine holds.
    Permission checkCreateAttachment(const client_server_protocol::CreateAttachmentRequest &request) const;
    Permission checkCreateTextMessage(const client_server_protocol::CreateTextMessageRequest &request) const;
    Permission checkUpdateTextMessage(const client_server_protocol::UpdateTextMessageRequest &request) const;
    Permission checkUserSessionInfos(qint64 targetUserId) const;

    qint64 m_userId;
    Engine *m_engine;
};

} // namespace network_message_processor_impl
