/*
 * Plays the client end of the UDP exchange for tests. A session made here supplies the id, hash
 * and key that both directions need: clientDatagram packs and encrypts with them, and
 * openServerDatagram decrypts and checks with them. UdpTestClient only moves bytes through its
 * socket, except in receiveMessage, which joins receiving to opening.
 */
#include "udp_test_peer.h"

#include "aes_crypt.h"
#include "arg_list.h"
#include "network_message.h"
#include "test_timing.h"
#include "user_session_id_hash.h"

#include <QNetworkProxy>
#include <QRandomGenerator>

using namespace client_server_protocol;

namespace {

// Fills whole 32-bit words, so count has to be a multiple of 4: 32 gives 8 words, while 30 would
// give 7 and leave the last two bytes zero.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    return bytes;
}

} // namespace

TestSession TestSession::make(qint64 userId)
{
    TestSession session;
    session.userId = userId;
    session.userSessionId = randomBytes(32);
    session.userSessionIdHash = calculateUserSessionIdHash(session.userSessionId);
    session.udpCryptKey = randomBytes(32);
    return session;
}

// The hash outside and the id inside are separate arguments, so a test can make them disagree.
QByteArray clientDatagram(const QByteArray &userSessionIdHash, const QByteArray &userSessionIdInside,
                          const QByteArray &key, const QByteArray &messageBytes)
{
    ArgList plain;
    plain.appendByteArray(userSessionIdInside);
    plain.appendByteArray(messageBytes);
    AesCrypt aes;
    aes.setPaddingEnabled(false);
    ArgList outer;
    outer.appendByteArray(userSessionIdHash);
    outer.appendByteArray(aes.encrypt(plain.toByteArray(), key));
    return outer.toByteArray();
}

QByteArray clientDatagram(const TestSession &session, const NetworkMessage &message)
{
    return clientDatagram(session.userSessionIdHash, session.userSessionId, session.udpCryptKey,
                          message.toByteArray(false));
}

std::unique_ptr<NetworkMessage> openServerDatagram(const QByteArray &cipherText, const TestSession &session)
{
    AesCrypt aes;
    aes.setPaddingEnabled(false);
    ArgList plain;
    QByteArray userSessionId;
    QByteArray messageBytes;
    // The size is checked before the fields are read, and a foreign session id is refused even
    // when the decrypted bytes parse as a list.
    if (!ArgList::fromByteArray(aes.decrypt(cipherText, session.udpCryptKey), &plain) || plain.size() != 2
        || !plain.getByteArray(0, &userSessionId) || userSessionId != session.userSessionId
        || !plain.getByteArray(1, &messageBytes))
        return nullptr;
    return std::unique_ptr<NetworkMessage>(NetworkMessage::createFromByteArray(messageBytes));
}

UdpTestClient::UdpTestClient()
{
    m_socket.setProxy(QNetworkProxy::NoProxy);
    // Port 0 lets the system pick a free port, which port() then reports.
    m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
}

void UdpTestClient::send(const QByteArray &payload, quint16 serverPort, const QHostAddress &serverAddress)
{
    m_socket.writeDatagram(payload, serverAddress, serverPort);
}

std::optional<QNetworkDatagram> UdpTestClient::receive(int timeoutMs)
{
    // Looks at the queue first, because waitForReadyRead waits for a new arrival and could time
    // out with a datagram already queued.
    if (!m_socket.hasPendingDatagrams() && !m_socket.waitForReadyRead(waitCeilingMs(timeoutMs)))
        return std::nullopt;
    return m_socket.receiveDatagram();
}

std::unique_ptr<NetworkMessage> UdpTestClient::receiveMessage(const TestSession &session, int timeoutMs)
{
    const std::optional<QNetworkDatagram> datagram = receive(timeoutMs);
    // Null stands for both a timeout and a datagram that fails to open; the latter is already
    // consumed, and no further one is tried.
    if (!datagram)
        return nullptr;
    return openServerDatagram(datagram->data(), session);
}
