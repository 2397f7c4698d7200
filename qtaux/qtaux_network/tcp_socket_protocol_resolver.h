#pragma once

#include "tcp_socket_protocol.h"

#include <QDeadlineTimer>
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
    // What is left of the time limit, in milliseconds (0 once it has passed).
    qint64 remainingTime() const { return m_deadline.remainingTime(); }
    // Hands the socket over; null when it has already been destroyed.
    QTcpSocket *takeSocket();

signals:
    void resolved();

private slots:
    bool tryResolveProtocol();

private:
    TcpSocketProtocol scanHeader();
    void putBackHeader();

    QPointer<QTcpSocket> m_socket;
    TcpSocketProtocol m_protocol = TcpSocketProtocol::Undetermined;
    QDeadlineTimer m_deadline;
    // A GET request's header that arrives in pieces is taken out of the socket as it comes, so that each byte
    // is read and scanned once, and put back in front of the stream when the scan ends.
    bool m_scanningHeader = false;
    QByteArray m_header;
    TcpSocketHeaderScanner m_headerScanner;
};
