#pragma once

#include "host_port.h"
#include "tcp_socket_protocol.h"

#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <memory>

class QHostAddress;
class QSocketNotifier;
class QSslSocket;
class QTcpSocket;
class QTimer;
class TcpConnectionTracker;

namespace qtaux_network_impl {
class TlsHandshakeThreads;
}

// The one listening port of the server. Every accepted connection is wrapped in a TLS-capable socket and
// classified by its first bytes: a TLS ClientHello starts the server side of the handshake and the decrypted
// stream is classified again; the framed protocol is accepted inside TLS only, HTTP and WebSocket plain or
// inside TLS. A resolved connection leaves through one of the three signals; the receiver owns the socket
// (it has no parent) and reads the stream from its first byte. The TLS handshakes, and the detection of what a
// connection speaks inside TLS, run on a few threads of the listener's own, so that a crowd of connecting clients
// does not hold the listener's thread; their sockets come back to it resolved. A peer address always meets the
// same such thread, and the TLS connections of one thread share one TLS context built for the listener's
// certificate, which keeps the sessions its peers may resume.
//
// The constructor listens at once, on the IP address of the host port; a host that is no IP address is refused.
// When that fails it logs the reason and the listener stays idle: the owner checks isListening() (and
// listenError()) and decides what to do.
//
// Every accepted connection is admitted by a TcpConnectionTracker first, which keeps descriptors in reserve and
// limits the connections of one peer that have not logged in. When the tracker finds no room, or the system has no
// descriptor left for a new connection, the listener stops accepting (new connections wait in the system's queue)
// and starts again once room is free: when a connection ends, and at the latest a second later.
//
// The listener accepts through a notifier of its own on the listening socket, not through QTcpServer's: QTcpServer
// takes a refused descriptor (EMFILE) for a passing failure, tries again at once while the connection waits, and
// so spins without end and without telling anyone. QTcpServer's own accepting is switched off (it keeps no
// pending connection), and listen and close here keep the notifier with the listening socket.
class TcpListener : public QTcpServer
{
    Q_OBJECT

public:
    TcpListener(const HostPort &hostPort, const QSslCertificate &certificate, const QSslKey &privateKey,
                QObject *parent);
    ~TcpListener() override;

    // How long a peer has from its acceptance to send enough bytes for its protocol to be known: one limit for
    // the plain bytes, the TLS handshake and the first bytes inside TLS together. Applies to connections
    // accepted afterwards.
    void setProtocolResolveTimeout(qint64 msec) { m_protocolResolveTimeoutMsec = msec; }
    qint64 protocolResolveTimeout() const { return m_protocolResolveTimeoutMsec; }

    // Why the constructor could not listen; empty when it listens.
    const QString &listenError() const { return m_listenError; }

    // QTcpServer's, with the listener's notifier following the listening socket. They hide the base's: call them
    // on the TcpListener.
    bool listen(const QHostAddress &address, quint16 port);
    void close();

    // The tracker that admits the connections: the listener's own unless one is set here, which the listener does
    // not own (the listeners of one server share one, so that a rebuilt listener counts the connections of the one
    // before). Set it before the first connection comes.
    TcpConnectionTracker *connectionTracker() const { return m_tracker; }
    void setConnectionTracker(TcpConnectionTracker *tracker);

    // Whether the listener has stopped accepting for want of room.
    bool isAcceptingStopped() const { return m_acceptingStopped; }
    // How often a stopped listener looks for room when no connection has ended meanwhile.
    static constexpr int AcceptRetryMsec = 1000;
    // The most connections taken in one turn of the loop; the rest wait in the system's queue for the next turns.
    static constexpr int AcceptsPerTurn = 32;

    // Whether connections from this address are refused right after acceptance.
    static bool isBlockedPeer(const QHostAddress &address);

signals:
    void newDataFrameConnection(QTcpSocket *socket);
    void newHttpConnection(QTcpSocket *socket);
    void newWebSocketConnection(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private slots:
    // timeoutMsec: what is left of the connection's time limit.
    void onIncomingConnection(QSslSocket *qSslSocket, qint64 timeoutMsec);
    void onIncomingConnectionProtocolResolved();
    void acceptWaitingConnections();
    void tryToResumeAccepting();

private:
    // A socket whose protocol is known, plain or inside TLS.
    void dispatch(QTcpSocket *socket, TcpSocketProtocol protocol, qint64 remainingMsec);
    void watchListeningSocket();
    void stopAccepting(const QString &reason);

    QSslCertificate m_certificate;
    QSslKey m_privateKey;
    qint64 m_protocolResolveTimeoutMsec;
    QString m_listenError;
    // Made with the listener when it has a certificate and key.
    std::unique_ptr<qtaux_network_impl::TlsHandshakeThreads> m_handshakeThreads;
    TcpConnectionTracker *m_tracker = nullptr;
    QSocketNotifier *m_acceptNotifier = nullptr;
    bool m_acceptingStopped = false;
    QTimer *m_acceptRetryTimer = nullptr;
    // The lines about stopping and resuming are written at most once a minute.
    QElapsedTimer m_sinceStopLine;
    bool m_stopLineWritten = false;
};
