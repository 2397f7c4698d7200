#include "tcp_connection.h"

#include "impl/tcp_socket_worker.h"
#include "impl/tcp_socket_worker_thread.h"
#include "network_message.h"
#include "random_util.h"

#include <QTcpSocket>

using client_server_protocol::NetworkMessage;
using tcp_connection_impl::TcpSocketWorker;

TcpConnection::TcpConnection(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_id(RandomUtil::randomBytes(IdSize))
{
    m_worker = new TcpSocketWorker(socket);
    m_peerAddress = socket->peerAddress();
    // Queued on the worker's thread before any outgoing message can be, so initialisation runs first there.
    tcp_connection_impl::moveToRandomSocketWorkerThread(m_worker);

    connect(this, &TcpConnection::sendToClientWithDeletionRequested, m_worker,
            &TcpSocketWorker::sendToClientWithDeletion);
    connect(m_worker, &TcpSocketWorker::networkMessageCreated, this, &TcpConnection::onNetworkMessageCreated);
    connect(m_worker, &TcpSocketWorker::disconnectedFromHost, this, &TcpConnection::onDisconnectedFromHost);

    qDebug() << "TcpConnection created";
}

TcpConnection::~TcpConnection()
{
    emit isAboutToBeDestroyed(this);
    m_worker->deleteLater();
    qDebug() << "TcpConnection destroyed";
}

void TcpConnection::setUserSessionId(const QByteArray &userSessionId)
{
    if (userSessionId.isEmpty()) {
        qCritical() << "The userSessionId is empty.";
        return;
    }
    if (userSessionId == m_userSessionId) {
        qCritical() << "The userSessionId is already set to this value.";
        return;
    }
    if (!m_userSessionId.isEmpty()) {
        qCritical() << "Attempt to change an already set m_userSessionId.";
        return;
    }
    m_userSessionId = userSessionId;
    emit userSessionIdSet(this);
}

void TcpConnection::sendToClient(const NetworkMessage &networkMessage)
{
    NetworkMessage *copy = networkMessage.clone();
    if (copy == nullptr) {
        // clone has logged the type; the worker must never get an empty pointer.
        qCritical() << "The message cannot be copied and is not sent to the client.";
        return;
    }
    emit sendToClientWithDeletionRequested(QSharedPointer<NetworkMessage>(copy));
}

void TcpConnection::sendToClientWithDeletion(NetworkMessage *networkMessage)
{
    if (networkMessage == nullptr) {
        qCritical() << "The nullptr encountered while a NetworkMessage* expected.";
        return;
    }
    emit sendToClientWithDeletionRequested(QSharedPointer<NetworkMessage>(networkMessage));
}

void TcpConnection::onNetworkMessageCreated(QSharedPointer<NetworkMessage> networkMessage)
{
    emit this->networkMessage(*networkMessage, this);
}

void TcpConnection::onDisconnectedFromHost()
{
    emit disconnectedFromHost(this);
}
