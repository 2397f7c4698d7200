#include "tcp_connection_list.h"

#include "tcp_connection.h"

#include <QDebug>
#include <QSet>

TcpConnectionList TcpConnectionList::allByClientProtocolVersionRange(short minimum, short maximum) const
{
    TcpConnectionList result;
    QSet<const TcpConnection *> taken;
    for (TcpConnection *connection : *this) {
        if (connection == nullptr) {
            qCritical() << "The nullptr encountered while a Connection* expected.";
            continue;
        }
        if (taken.contains(connection)) {
            qCritical() << "Duplicate connection encountered. Ignored.";
            continue;
        }
        const int version = connection->clientProtocolVersion();
        if (version >= minimum && version <= maximum) {
            taken.insert(connection);
            result.append(connection);
        }
    }
    return result;
}

void TcpConnectionList::removeAllByUserSessionId(const QByteArray &userSessionId)
{
    removeIf([&userSessionId](const TcpConnection *connection) {
        if (connection == nullptr) {
            qCritical() << "The nullptr encountered while a Connection* expected.";
            return true;
        }
        return connection->userSessionId() == userSessionId;
    });
}

void TcpConnectionList::sendToClients(const client_server_protocol::NetworkMessage &networkMessage) const
{
    for (TcpConnection *connection : allByClientProtocolVersionRange(0, 32767))
        connection->sendToClient(networkMessage);
}
