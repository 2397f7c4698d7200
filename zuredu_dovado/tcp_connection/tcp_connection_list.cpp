#include "tcp_connection_list.h"

#include "impl/shared_message_batch.h"
#include "commit_gate.h"
#include "shared_outgoing_message.h"
#include "network_message.h"
#include "tcp_connection.h"
#include "tsan_annotations.h"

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
    send(networkMessage, std::nullopt);
}

void TcpConnectionList::sendLatestToClients(const client_server_protocol::NetworkMessage &networkMessage,
                                            const SocketOutputQueue::LatestKey &key) const
{
    send(networkMessage, key);
}

void TcpConnectionList::send(const client_server_protocol::NetworkMessage &networkMessage,
                             const std::optional<SocketOutputQueue::LatestKey> &latestKey) const
{
    const TcpConnectionList recipients = allByClientProtocolVersionRange(0, 32767);
    if (recipients.isEmpty())
        return;
    // One copy for all: the workers share it and the frames encoded from it.
    const client_server_protocol::NetworkMessage *copy = networkMessage.clone();
    if (copy == nullptr) {
        // clone has logged the type.
        qCritical() << "The message cannot be copied and is not sent to the clients.";
        return;
    }
    const auto made = QSharedPointer<SharedOutgoingMessage>::create(
        QSharedPointer<const client_server_protocol::NetworkMessage>(copy), latestKey);
    // A picture is encoded from now on, while the writes are committed, away from the main thread and the workers.
    if (SharedOutgoingMessage::isEncodedOnPool(networkMessage))
        SharedOutgoingMessage::encodeOnPool(made, &tcp_connection_impl::announceEncodedFrames);
    const QSharedPointer<const SharedOutgoingMessage> shared = made;
    TsanAnnotations::release(shared.data()); // read, encoded and deleted on the workers' threads
    QList<tcp_connection_impl::TcpSocketWorker *> workers;
    workers.reserve(recipients.size());
    for (const TcpConnection *connection : recipients)
        workers.append(connection->m_worker);
    // A change announced while its writes are not yet committed goes once they are, and nowhere when they are
    // rolled back. The workers outlive what is held for them (TcpConnection's destructor).
    CommitGate::afterCommit([shared, workers] { tcp_connection_impl::sendSharedToWorkers(shared, workers); });
}
