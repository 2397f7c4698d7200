#include "permission_checker.h"

#include "network_message.h"

#include <QDebug>

namespace network_message_processor_impl {

PermissionChecker::PermissionChecker(qint64 userId, Engine *engine)
    : m_userId(userId)
    , m_engine(engine)
{
}

Permission PermissionChecker::checkPermission(const client_server_protocol::NetworkMessage &networkMessage) const
{
    const QString text = QStringLiteral("Unexpected NetworkMessage: ") + networkMessage.toString();
    qWarning().noquote() << text;
    return Permission::denied(QStringLiteral("PermissionManager: ") + text);
}

} // namespace network_message_processor_impl
