#include "framed_test_client.h"

#include "data_frame.h"
#include "network_message.h"
#include "server_error_event.h"
#include "test_timing.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using client_server_protocol::NetworkMessage;
using client_server_protocol::ServerErrorEvent;

namespace {
int waitMsec()
{
    return waitCeilingMs(15000);
}
} // namespace

FramedTestClient::FramedTestClient(quint16 port, qint64 readBufferSize, int receiveBufferSize,
                                   const QHostAddress &source)
    : m_socket(std::make_unique<QSslSocket>())
{
    if (!source.isNull())
        m_socket->bind(source);
    m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    m_socket->setReadBufferSize(readBufferSize);
    if (readBufferSize == 0)
        m_readConnection =
            QObject::connect(m_socket.get(), &QIODevice::readyRead, m_socket.get(), [this] { onReadyRead(); });
    if (receiveBufferSize <= 0) {
        m_socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        return;
    }
    // The receive buffer is set before the connection is made, so that the window the server is told is that small
    // from the start: set later, it is smaller than what the server may already send, and the system drops what does
    // not fit and has it sent again seconds later.
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source.isNull() ? INADDR_ANY : source.toIPv4Address());
    const bool isConnected = descriptor >= 0
        && ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBufferSize, sizeof receiveBufferSize) == 0
        && ::bind(descriptor, reinterpret_cast<const sockaddr *>(&from), sizeof from) == 0
        && ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
        && m_socket->setSocketDescriptor(descriptor);
    EXPECT_TRUE(isConnected) << std::strerror(errno);
    if (!isConnected) {
        if (descriptor >= 0)
            ::close(descriptor);
        return;
    }
    m_socket->startClientEncryption();
}

void FramedTestClient::setReading(bool reading)
{
    m_paceTimer.reset();
    if (reading == bool(m_readConnection))
        return;
    if (!reading) {
        QObject::disconnect(m_readConnection);
        m_readConnection = {};
        m_socket->setReadBufferSize(1024);
        return;
    }
    m_socket->setReadBufferSize(m_readPerTurn);
    m_readConnection =
        QObject::connect(m_socket.get(), &QIODevice::readyRead, m_socket.get(), [this] { onReadyRead(); });
    onReadyRead();
}

void FramedTestClient::setReadPerTurn(qint64 bytes)
{
    m_readPerTurn = bytes;
    if (m_readConnection && !m_paceTimer)
        m_socket->setReadBufferSize(bytes);
}

void FramedTestClient::setPace(qint64 bytesPerSecond, int receiveBufferSize)
{
    QObject::disconnect(m_readConnection);
    m_readConnection = {};
    if (receiveBufferSize > 0)
        m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBufferSize);
    m_socket->setReadBufferSize(PaceReceiveBufferSize);
    m_paceTimer = std::make_unique<QTimer>();
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    auto allowance = std::make_shared<double>(0);
    QObject::connect(m_paceTimer.get(), &QTimer::timeout, m_socket.get(), [this, since, allowance, bytesPerSecond] {
        // What the pace allows since the last tick, never saved up for more than a tick's worth of a late timer.
        *allowance = std::min<double>(*allowance + double(since->restart()) * double(bytesPerSecond) / 1000.0,
                                      double(bytesPerSecond) / 10.0);
        const qint64 bytes = std::min<qint64>(qint64(*allowance), m_socket->bytesAvailable());
        if (bytes <= 0)
            return;
        *allowance -= double(bytes);
        const QByteArray read = m_socket->read(bytes);
        m_bytesRead += read.size();
        m_inBuffer.append(read);
        takeFrames();
    });
    m_paceTimer->start(10);
}

bool FramedTestClient::waitForEncrypted()
{
    // A connection the server has closed will never be encrypted: no point waiting out the ceiling for it.
    return QTest::qWaitFor(
               [this] { return m_socket->isEncrypted() || m_socket->state() == QAbstractSocket::UnconnectedState; },
               waitMsec())
        && m_socket->isEncrypted();
}

bool FramedTestClient::waitForDisconnected()
{
    return QTest::qWaitFor([this] { return m_socket->state() == QAbstractSocket::UnconnectedState; }, waitMsec());
}

void FramedTestClient::send(const NetworkMessage &message, bool allowCompression)
{
    sendRaw(DataFrame(message.toByteArray(allowCompression)).toByteArray());
}

void FramedTestClient::sendSignature()
{
    m_socket->write(DataFrame::Signature, DataFrame::SignatureSize);
    m_socket->flush();
    m_signatureRepeated = 0;
}

void FramedTestClient::sendRaw(const QByteArray &bytes)
{
    m_socket->write(afterSignatureSent(bytes));
    m_socket->flush();
}

QByteArray FramedTestClient::afterSignatureSent(const QByteArray &bytes)
{
    if (m_signatureRepeated < 0)
        return bytes;
    // Writes that go on with the signature leave out what they repeat of it, however they are cut.
    const QByteArrayView signature(DataFrame::Signature, DataFrame::SignatureSize);
    const QByteArrayView rest = signature.sliced(m_signatureRepeated);
    const qsizetype common = std::min(rest.size(), bytes.size());
    if (QByteArrayView(bytes).first(common) == rest.first(common)) {
        if (common < rest.size()) {
            m_signatureRepeated += common;
            return {};
        }
        m_signatureRepeated = -1;
        return bytes.sliced(common);
    }
    // Something else follows the signature: what was left out of the writes before goes out after all.
    const QByteArray leftOut = signature.first(m_signatureRepeated).toByteArray();
    m_signatureRepeated = -1;
    return leftOut + bytes;
}

void FramedTestClient::sendChunks(const QList<QByteArray> &chunks)
{
    for (const QByteArray &chunk : chunks) {
        m_socket->write(afterSignatureSent(chunk));
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return m_socket->encryptedBytesToWrite() == 0 && m_socket->bytesToWrite() == 0; }, waitMsec()));
        // A pause, not a wait for anything: it makes separate reads on the server likely, and the frames must come
        // out the same however the server happens to read them.
        QTest::qWait(20);
    }
}

bool FramedTestClient::waitForPayloads(qsizetype count)
{
    return QTest::qWaitFor([this, count] { return m_payloads.size() >= count; }, waitMsec());
}

QString FramedTestClient::explanationAt(qsizetype i) const
{
    std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(m_payloads.value(i)));
    if (!message)
        return QStringLiteral("<undecodable>");
    if (message->type() != client_server_protocol::NetworkMessageType::ServerErrorEvent)
        return QStringLiteral("<type %1>").arg(message->type().toInt());
    return static_cast<const ServerErrorEvent *>(message.get())->explanation();
}

void FramedTestClient::onReadyRead()
{
    const QByteArray read = m_socket->readAll();
    m_bytesRead += read.size();
    m_inBuffer.append(read);
    takeFrames();
}

void FramedTestClient::takeFrames()
{
    for (;;) {
        const DataFrame frame = DataFrame::readNextFrom(&m_inBuffer, DataFrame::MaxDataLength);
        if (frame.isNull())
            break;
        m_payloads.append(frame.data());
    }
}

void FramedTestClient::shutdownOutput()
{
    m_socket->flush();
    ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
}
