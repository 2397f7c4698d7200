#pragma once

#include "answer_place.h"
#include "tcp_connection_tracker.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSharedPointer>

#include <deque>
#include <functional>
#include <memory>

class QTcpSocket;
class QThreadPool;

namespace client_server_protocol {
class NetworkMessage;
}

namespace tcp_connection_impl {
class TcpSocketWorker;
}

// The main thread's handle on one client connection of the framed protocol: its random identity, the protocol
// version its client announced and the user session bound to it. The bytes are read and written by its socket
// worker on a worker thread; each decoded message is handed to the message receiver, messages given to it go to the
// worker.
class TcpConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int IdSize = 16;

    // Takes a decoded message, which lives only during the call, with the connection it came on.
    using MessageReceiver = std::function<void(const client_server_protocol::NetworkMessage &, TcpConnection *)>;

    // receiver is read at each message (an empty one drops it) and must outlive the connection.
    TcpConnection(QTcpSocket *socket, const MessageReceiver *receiver, QObject *parent);
    ~TcpConnection() override;

    // 16 random bytes.
    const QByteArray &id() const { return m_id; }
    const QByteArray &userSessionId() const { return m_userSessionId; }
    int clientProtocolVersion() const { return m_clientProtocolVersion; }
    const QHostAddress &peerAddress() const { return m_peerAddress; }
    // The port's record of the connection (a null handle for one no listener admitted).
    const TrackedConnection &trackedConnection() const { return m_tracked; }

    // The pool on which the connections' long frames are decoded, off their socket threads; the program starts its
    // threads and waits for it at its stop, as for its other pools.
    static QThreadPool *frameDecodingPool();

    // How long a connection made from now on may stay silent, and may stay without logging in (process-wide: the
    // benchmarks that hold idle connections lengthen them).
    static void setPingTimeout(qint64 msec);
    static void setLoginTimeout(qint64 msec);

    // The marks of a connection's queued output, for the other long-lived connections (the browsers' event
    // streams) that follow the same ones: above pauseBytes for stalledMsec, or above cutBytes at all, ends it.
    struct OutputMarks {
        qint64 pauseBytes;
        qint64 resumeBytes;
        qint64 stalledMsec;
        qint64 cutBytes;
    };
    static OutputMarks outputMarks();

    void setClientProtocolVersion(int version) { m_clientProtocolVersion = version; }
    // Binds the session once; an empty, equal or different second id is refused with a critical line. The bound
    // connection counts as logged in for the listener's connection tracker from then on.
    void setUserSessionId(const QByteArray &userSessionId);

    // Whose turn the connection's messages take on the main thread (RequestTurns): the user it is bound to from
    // then on; until then its peer's address. Its worker decodes its long frames on the pool in the same turns.
    void setTurnUser(qint64 userId);
    QByteArray turnOwner() const;
    // Handles the first of the decoded messages that wait for the connection's turn (RequestTurns only).
    void handleNextMessage();

    // Called while a message of this connection is being handled: the message stays in flight until work is
    // destroyed rather than only until its handling returns, so that work answered later (a picture decoded on
    // another thread) holds back what its client sends meanwhile as work answered at once does. Otherwise nothing.
    void keepMessageInFlightUntilDestroyed(QObject *work);

    // Takes the place of an answer built later (see AnswerPlace): everything sent to the connection from now on
    // waits behind it until it is filled, or given up as its owner destroys it unfilled.
    std::unique_ptr<AnswerPlace> takeAnswerPlace();

public slots:
    // Sends a copy; the caller keeps its message.
    void sendToClient(const client_server_protocol::NetworkMessage &networkMessage);
    // Takes the message, which is deleted once the worker has encoded it.
    void sendToClientWithDeletion(client_server_protocol::NetworkMessage *networkMessage);

signals:
    void userSessionIdSet(TcpConnection *signalSender);
    void disconnectedFromHost(TcpConnection *signalSender);
    void isAboutToBeDestroyed(TcpConnection *connection);

protected:
    bool event(QEvent *event) override;

private slots:
    void onNetworkMessageCreated(const QSharedPointer<client_server_protocol::NetworkMessage> &networkMessage);
    void onDisconnectedFromHost();

private:
    // Tells the worker that a message it emitted is handled, once the answers queued for it meanwhile are settled.
    void markMessageHandled();

    // Broadcasts hand a shared message to the workers directly, one event per worker thread.
    friend class TcpConnectionList;

    void send(const QSharedPointer<client_server_protocol::NetworkMessage> &message);
    static void sendToWorker(tcp_connection_impl::TcpSocketWorker *worker,
                             const QSharedPointer<const client_server_protocol::NetworkMessage> &message);

    QByteArray m_id;
    const MessageReceiver *m_messageReceiver;
    int m_clientProtocolVersion = -1;
    QByteArray m_userSessionId;
    tcp_connection_impl::TcpSocketWorker *m_worker = nullptr;
    QHostAddress m_peerAddress;
    TrackedConnection m_tracked;
    // A message of this connection is being handled; its work asked to keep it in flight.
    bool m_isHandlingMessage = false;
    bool m_isMessageKeptInFlight = false;
    // The decoded messages waiting for their turn, oldest first, and whether the connection is in the line.
    std::deque<QSharedPointer<client_server_protocol::NetworkMessage>> m_waitingMessages;
    bool m_isInTurnLine = false;
    qint64 m_turnUserId = -1;
    // The owner's name, made at its first message (turnOwner).
    mutable QByteArray m_turnOwner;
    // The worker said the client has gone while messages of it still waited: it is said once they are handled, as
    // the worker's order has it.
    bool m_isDisconnectionWaiting = false;
};
