#include "tcp_socket_protocol_resolver.h"

#include "green_timer.h"

#include <QTcpSocket>
#include <QTimer>

TcpSocketProtocolResolver::TcpSocketProtocolResolver(QTcpSocket *socket, QObject *parent, qint64 timeoutMsec)
    : QObject(parent)
    , m_socket(socket)
    , m_deadline(qMax<qint64>(timeoutMsec, 0), Qt::PreciseTimer)
{
    if (tryResolveProtocol())
        return;

    connect(socket, &QObject::destroyed, this, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    connect(socket, &QIODevice::readyRead, this, &TcpSocketProtocolResolver::tryResolveProtocol);

    auto *timer = new GreenTimer(this);
    timer->setInterval(m_deadline.remainingTime());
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

    if (!m_scanningHeader) {
        // Peek only: whoever takes the socket reads the stream from its first byte.
        const QByteArray prefix = m_socket->peek(TcpSocketProtocolDetector::PrefixSize);
        if (TcpSocketProtocolDetector::needsHeaderScan(prefix)) {
            m_scanningHeader = true;
        } else {
            m_protocol = TcpSocketProtocolDetector::detect(prefix);
        }
    }
    if (m_scanningHeader)
        m_protocol = scanHeader();
    if (m_protocol == TcpSocketProtocol::Undetermined)
        return false;

    putBackHeader();
    m_socket->disconnect(this);
    QTimer::singleShot(0, this, &TcpSocketProtocolResolver::resolved);
    return true;
}

// Scans what arrived since the last attempt. Most requests arrive whole, so the first attempt only peeks.
// Peeking again would copy everything buffered on every read, so a head that arrives in pieces is taken out
// of the socket from the second attempt on (a read transaction of a socket that is not yet encrypted would
// give each read a buffer block of its own).
TcpSocketProtocol TcpSocketProtocolResolver::scanHeader()
{
    if (m_headerScanner.size() == 0)
        return m_headerScanner.feed(m_socket->peek(m_socket->bytesAvailable()));

    const qint64 available = m_socket->bytesAvailable();
    if (available > 0) {
        const qsizetype start = m_header.size();
        m_header.resize(start + available);
        const qint64 read = m_socket->read(m_header.data() + start, available);
        m_header.resize(start + qMax<qint64>(read, 0));
    }
    // The bytes of the first attempt were only peeked: they are taken again but not scanned again.
    if (m_header.size() <= m_headerScanner.size())
        return TcpSocketProtocol::Undetermined;
    return m_headerScanner.feed(QByteArrayView(m_header).sliced(m_headerScanner.size()));
}

// Last byte first, so that whoever takes the socket reads the stream as it arrived.
void TcpSocketProtocolResolver::putBackHeader()
{
    for (qsizetype i = m_header.size(); i > 0; --i)
        m_socket->ungetChar(m_header.at(i - 1));
    m_header.clear();
    m_scanningHeader = false;
}
