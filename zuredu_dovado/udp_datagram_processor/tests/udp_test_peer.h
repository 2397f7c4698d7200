#pragma once

// A client's side of the datagrams, written from their description, and the sessions the tests give the processor.

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <memory>
#include <optional>

namespace client_server_protocol {
class NetworkMessage;
}

struct TestSession
{
    qint64 userId = 0;
    QByteArray userSessionId; // 32 random bytes
    QByteArray userSessionIdHash;
    QByteArray udpCryptKey; // 32 random bytes

    static TestSession make(qint64 userId);
};

// (hash, cipher text of (session id, message bytes)) under the key, as a client sends it.
QByteArray clientDatagram(const QByteArray &userSessionIdHash, const QByteArray &userSessionIdInside,
                          const QByteArray &key, const QByteArray &messageBytes);
QByteArray clientDatagram(const TestSession &session, const client_server_protocol::NetworkMessage &message);

// The message of a datagram from the server, when it opens under the key and names the session inside.
std::unique_ptr<client_server_protocol::NetworkMessage> openServerDatagram(const QByteArray &cipherText,
                                                                           const TestSession &session);

// A client socket on 127.0.0.1.
class UdpTestClient
{
public:
    UdpTestClient();

    quint16 port() const { return m_socket.localPort(); }
    void send(const QByteArray &payload, quint16 serverPort,
              const QHostAddress &serverAddress = QHostAddress(QHostAddress::LocalHost));
    // The next datagram that arrives within the time (stretched by the tests' time factor), if any; 0 takes only
    // one that is already there.
    std::optional<QNetworkDatagram> receive(int timeoutMs = 5000);
    // The message of the next datagram, opened for the session; null when none arrives or it does not open.
    std::unique_ptr<client_server_protocol::NetworkMessage> receiveMessage(const TestSession &session,
                                                                           int timeoutMs = 5000);
    bool hasPendingDatagrams() { return m_socket.hasPendingDatagrams(); }

private:
    QUdpSocket m_socket;
};
