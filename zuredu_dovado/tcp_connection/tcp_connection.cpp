#include "tcp_connection.h"

#include "impl/shared_message_batch.h"
#include "impl/tcp_socket_worker.h"
#include "impl/tcp_socket_worker_thread.h"
#include "commit_gate.h"
#include "network_message.h"
#include "random_util.h"
#include "request_turns.h"
#include "response.h"
#include "server_error_event.h"
#include "shared_outgoing_message.h"
#include "tsan_annotations.h"

#include <QPointer>
#include <QTcpSocket>

using client_server_protocol::NetworkMessage;
using tcp_connection_impl::TcpSocketWorker;

TcpConnection::TcpConnection(QTcpSocket *socket, const MessageReceiver *receiver, QObject *parent)
    : QObject(parent)
    , m_id(RandomUtil::randomBytes(IdSize))
    , m_messageReceiver(receiver)
{
    m_tracked = TrackedConnection::of(socket);
    m_worker = new TcpSocketWorker(socket);
    m_peerAddress = socket->peerAddress();

    // The decoded messages come as events posted here (see NetworkMessageCreatedEvent).
    m_worker->setMessageReceiver(this);
    // By name, not by function pointer: such a connection has no slot object of ours, which the worker's thread
    // would otherwise release when it next emits after this object has gone.
    connect(m_worker, SIGNAL(disconnectedFromHost()), this, SLOT(onDisconnectedFromHost()));
    // Only now, with every link in place: from here on the worker's thread may read the socket and emit at any
    // moment. A client's first frame is often read already while its protocol was detected, and the worker emits
    // it as soon as it starts; linked afterwards, such a message (a handshake request left unanswered) or an early
    // disconnection (a connection never let go) would reach no one.
    // Queued on the worker's thread before any outgoing message can be, so initialisation runs first there.
    tcp_connection_impl::moveToRandomSocketWorkerThread(m_worker);

    qDebug() << "TcpConnection created";
}

TcpConnection::~TcpConnection()
{
    // Nothing more is posted here; what was posted already goes with this object, unread.
    m_worker->setMessageReceiver(nullptr);
    emit isAboutToBeDestroyed(this);
    // Cut the links here, so that nothing of this object touches the worker once its thread may delete it.
    disconnect(m_worker, nullptr, this, nullptr);
    disconnect(this, nullptr, m_worker, nullptr);
    // Answers held back until the commit still go to the worker (a logout's answer, say, whose session ends the
    // connection): it goes only after them.
    CommitGate::afterSettled([worker = m_worker] {
        TsanAnnotations::release(worker);
        worker->deleteLater();
    });
    qDebug() << "TcpConnection destroyed";
}

void TcpConnection::setPingTimeout(qint64 msec)
{
    TcpSocketWorker::Limits limits = TcpSocketWorker::limits();
    limits.pingTimeoutMsec = msec;
    TcpSocketWorker::setLimits(limits);
}

TcpConnection::OutputMarks TcpConnection::outputMarks()
{
    const TcpSocketWorker::Limits limits = TcpSocketWorker::limits();
    return {limits.inputPauseOutBytes, limits.inputResumeOutBytes, limits.stalledOutputTimeoutMsec,
            limits.outBufferLimit};
}

void TcpConnection::setLoginTimeout(qint64 msec)
{
    TcpSocketWorker::Limits limits = TcpSocketWorker::limits();
    limits.loginTimeoutMsec = msec;
    TcpSocketWorker::setLimits(limits);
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
    m_tracked.markLoggedIn();
    // From the next frame on, the worker reads this connection as one that has logged in.
    m_worker->markLoggedIn();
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
    send(QSharedPointer<NetworkMessage>(copy));
}

void TcpConnection::sendToClientWithDeletion(NetworkMessage *networkMessage)
{
    if (networkMessage == nullptr) {
        qCritical() << "The nullptr encountered while a NetworkMessage* expected.";
        return;
    }
    send(QSharedPointer<NetworkMessage>(networkMessage));
}

void TcpConnection::send(const QSharedPointer<NetworkMessage> &message)
{
    if (!CommitGate::isHolding()) {
        sendToWorker(m_worker, message);
        return;
    }
    // Written while writes of this turn are not yet committed: it goes once they are. The worker outlives what is
    // held for it (see the destructor).
    CommitGate::afterCommit([worker = m_worker, message] { sendToWorker(worker, message); },
                            [worker = m_worker, message] {
                                if (const QSharedPointer<const NetworkMessage> failure =
                                        SharedOutgoingMessage::failureFormOf(*message))
                                    sendToWorker(worker, failure);
                            });
}

void TcpConnection::sendToWorker(tcp_connection_impl::TcpSocketWorker *worker,
                                 const QSharedPointer<const NetworkMessage> &message)
{
    // Every message for one connection, held or not, goes as a broadcast's does: a batch posted to the worker's
    // thread, not a queued signal, whose emission takes one of Qt's process-wide connection locks (see
    // NetworkMessageCreatedEvent). Both are events of the same thread, so the order of sending is kept.
    const auto made = QSharedPointer<SharedOutgoingMessage>::create(message);
    // A page of messages, or a long refusal, is compressed on the pool: the worker's other connections do not wait
    // for it. Only the form its one recipient takes is made (a form not made is encoded by the worker, should it ever
    // be asked for).
    if (SharedOutgoingMessage::isEncodedOnPool(*message) || SharedOutgoingMessage::isLongRefusal(*message)) {
        SharedOutgoingMessage::encodeOnPool(made, &tcp_connection_impl::announceEncodedFrames,
                                            worker->isCompressionAllowed());
    }
    const QSharedPointer<const SharedOutgoingMessage> shared = made;
    TsanAnnotations::release(shared.data()); // read, encoded and deleted on the worker's thread
    tcp_connection_impl::sendSharedToWorkers(shared, {worker});
}

std::unique_ptr<AnswerPlace> TcpConnection::takeAnswerPlace()
{
    return AnswerPlace::take(m_worker);
}

bool TcpConnection::event(QEvent *event)
{
    // A message's event comes from a worker's thread through Qt's queue, which orders nothing for the sanitizer.
    TsanAnnotations::acquire(event);
    if (event->type() == tcp_connection_impl::NetworkMessageCreatedEvent::eventType()) {
        // Handled in the turn of the connection's owner, not in the order the messages of all the connections came.
        m_waitingMessages.push_back(
            static_cast<tcp_connection_impl::NetworkMessageCreatedEvent *>(event)->message());
        if (!m_isInTurnLine) {
            m_isInTurnLine = true;
            RequestTurns::instance()->enlist(this);
        }
        return true;
    }
    return QObject::event(event);
}

void TcpConnection::setTurnUser(qint64 userId)
{
    m_turnUserId = userId;
    m_turnOwner.clear();
    m_worker->setTurnUser(userId);
}

QThreadPool *TcpConnection::frameDecodingPool()
{
    return tcp_connection_impl::TcpSocketWorker::decodingPool();
}

QByteArray TcpConnection::turnOwner() const
{
    // Asked for every message: the name is made once for each owner the connection has.
    if (m_turnOwner.isEmpty()) {
        m_turnOwner = m_turnUserId >= 0 ? RequestTurns::userOwner(m_turnUserId)
                                        : RequestTurns::addressOwner(m_peerAddress);
    }
    return m_turnOwner;
}

void TcpConnection::handleNextMessage()
{
    m_isInTurnLine = false;
    if (m_waitingMessages.empty())
        return;
    const QSharedPointer<NetworkMessage> message = m_waitingMessages.front();
    m_waitingMessages.pop_front();
    const QPointer<TcpConnection> alive(this);
    try {
        onNetworkMessageCreated(message);
    } catch (...) {
        // The next messages still wait for their turns.
        if (alive && !m_waitingMessages.empty() && !m_isInTurnLine) {
            m_isInTurnLine = true;
            RequestTurns::instance()->enlist(this);
        }
        throw;
    }
    if (!alive)
        return;
    if (!m_waitingMessages.empty()) {
        if (!m_isInTurnLine) {
            m_isInTurnLine = true;
            RequestTurns::instance()->enlist(this);
        }
    } else if (m_isDisconnectionWaiting) {
        m_isDisconnectionWaiting = false;
        emit disconnectedFromHost(this);
    }
}

void TcpConnection::onNetworkMessageCreated(const QSharedPointer<NetworkMessage> &networkMessage)
{
    TsanAnnotations::acquire(networkMessage.data()); // made on the worker's thread
    const QPointer<TcpConnection> alive(this);
    m_isHandlingMessage = true;
    m_isMessageKeptInFlight = false;
    // The one hand-over to the receiver (the request processor): no relay of signals in between.
    try {
        if (*m_messageReceiver)
            (*m_messageReceiver)(*networkMessage, this);
    } catch (...) {
        // Its failure is logged by the event loop's caller; the message is done with all the same, so that the
        // worker reads the client's next one.
        TsanAnnotations::release(networkMessage.data());
        if (alive) {
            m_isHandlingMessage = false;
            if (!m_isMessageKeptInFlight)
                markMessageHandled();
        }
        throw;
    }
    // Handled: the worker's thread may be the one that deletes the message.
    TsanAnnotations::release(networkMessage.data());
    if (alive) {
        m_isHandlingMessage = false;
        if (!m_isMessageKeptInFlight)
            markMessageHandled();
    }
}

void TcpConnection::keepMessageInFlightUntilDestroyed(QObject *work)
{
    if (!m_isHandlingMessage || m_isMessageKeptInFlight || work == nullptr)
        return;
    m_isMessageKeptInFlight = true;
    connect(work, &QObject::destroyed, this, &TcpConnection::markMessageHandled);
}

void TcpConnection::markMessageHandled()
{
    // The answers of the handling are queued for the worker now; the worker counts the message as handled only once
    // they are in its output, so that it weighs them before it decodes more. (By name: a queued call by function
    // pointer makes a slot object here that the worker's thread frees inside Qt, which ThreadSanitizer reports.)
    CommitGate::afterSettled([worker = m_worker] {
        QMetaObject::invokeMethod(worker, "onMessageHandled", Qt::QueuedConnection);
    });
}

void TcpConnection::onDisconnectedFromHost()
{
    if (!m_waitingMessages.empty()) {
        m_isDisconnectionWaiting = true;
        return;
    }
    emit disconnectedFromHost(this);
}
