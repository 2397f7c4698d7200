#include "tcp_socket_protocol_resolver.h"

#include "green_timer.h"

#include <QTcpSocket>
#include <QTimer>

TcpSocketProtocolResolver::TcpSocketProtocolResolver(QTcpSocket *socket, QObject *parent, qint64 timeoutMsec)
    : QObject(parent)
    , m_socket(socket)
{
    if (tryResolveProtocol())
        return;

    connect(socket, &QObject::destroyed, this, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    connect(socket, &QIODevice::readyRead, this, &TcpSocketProtocolResolver::tryResolveProtocol);

    auto *timer = new GreenTimer(this);
    timer->setInterval(timeoutMsec);
    timer->setSingleShot(true);
    connect(timer, &GreenTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        deleteLater();
    });
    timer->start();
}

TcpSocketProtocolResolver::~TcpSocketProtocolResolver()
{
    if (m_socket) {
        m_socket->disconnect(this);
        delete m_socket.data();
    }
}

QTcpSocket *TcpSocketProtocolResolver::takeSocket()
{
    QTcpSocket *socket = m_socket.data();
    m_socket.clear();
    return socket;
}

bool TcpSocketProtocolResolver::tryResolveProtocol()
{
    if (m_protocol != TcpSocketProtocol::Undetermined)
        return true;
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        deleteLater();
        return true;
    }

    // Peek only: whoever takes the socket reads the stream from its first byte.
    const QByteArray prefix = m_socket->peek(TcpSocketProtocolDetector::PrefixSize);
    if (TcpSocketProtocolDetector::needsHeaderScan(prefix))
        m_protocol = TcpSocketProtocolDetector::detect(m_socket->peek(m_socket->bytesAvailable()));
    else
        m_protocol = TcpSocketProtocolDetector::detect(prefix);
    if (m_protocol == TcpSocketProtocol::Undetermined)
        return false;

    m_socket->disconnect(this);
    QTimer::singleShot(0, this, &TcpSocketProtocolResolver::resolved);
    return true;
}
