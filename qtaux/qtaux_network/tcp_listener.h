#pragma once

#include "host_port.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <memory>

class QHostAddress;
class QSslSocket;
class QTcpSocket;

namespace qtaux_network_impl {
class SharedTlsContext;
}

// The one listening port of the server. Every accepted connection is wrapped in a TLS-capable socket and
// classified by its first bytes: a TLS ClientHello starts the server side of the handshake and the decrypted
// stream is classified again; the framed protocol is accepted inside TLS only, HTTP and WebSocket plain or
// inside TLS. A resolved connection leaves through one of the three signals; the receiver owns the socket
// (it has no parent) and reads the stream from its first byte. All TLS connections share one TLS context
// built for the listener's certificate.
//
// The constructor listens at once, on the IP address of the host port; a host that is no IP address is refused.
// When that fails it logs the reason and the listener stays idle: the owner checks isListening() (and
// listenError()) and decides what to do.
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

private:
    QSslCertificate m_certificate;
    QSslKey m_privateKey;
    qint64 m_protocolResolveTimeoutMsec;
    QString m_listenError;
    std::unique_ptr<qtaux_network_impl::SharedTlsContext> m_tlsContext;
};
