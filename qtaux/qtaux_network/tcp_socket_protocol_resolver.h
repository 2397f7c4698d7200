#pragma once

#include "tcp_socket_protocol.h"

#include <QObject>
#include <QPointer>

class QTcpSocket;

// Watches one connection until its first bytes tell what protocol it speaks, then announces the result once
// by `resolved` (never from inside the constructor). Owns the socket until it is taken: a resolver deleted
// before that (time limit, disconnection) deletes the socket with it, which closes the connection.
class TcpSocketProtocolResolver : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 DefaultTimeoutMsec = 10000;

    // timeoutMsec: how long the peer has to send enough bytes for a decision.
    TcpSocketProtocolResolver(QTcpSocket *socket, QObject *parent, qint64 timeoutMsec = DefaultTimeoutMsec);
    ~TcpSocketProtocolResolver() override;

    TcpSocketProtocol protocol() const { return m_protocol; }
    // Hands the socket over; null when it has already been destroyed.
    QTcpSocket *takeSocket();

signals:
    void resolved();

private slots:
    bool tryResolveProtocol();

private:
    QPointer<QTcpSocket> m_socket;
    TcpSocketProtocol m_protocol = TcpSocketProtocol::Undetermined;
};
