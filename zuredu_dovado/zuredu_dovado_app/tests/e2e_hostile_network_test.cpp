// End to end, hostile peers below the messages against the real server program: a recorded UDP datagram of a
// session sent again from another port, a flood of silent connections from the address a user logs in from, and
// TLS clients that offer only the suites the port no longer speaks.
#include "e2e_fixture.h"

#include "test_timing.h"
#include "tsan_annotations.h"

#include "aes_crypt.h"
#include "arg_list.h"
#include "udp_crypt_key_changed_event.h"
#include "udp_datagram_processor.h"
#include "udp_ping_request.h"
#include "user_session_id_hash.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include <atomic>
#include <iostream>

using namespace client_server_protocol;

namespace {

// A session's client on the UDP side: its datagrams under the session's key, from a socket of its own.
class UdpSessionClient
{
public:
    UdpSessionClient(const QByteArray &userSessionId, const QByteArray &udpCryptKey)
        : m_userSessionId(userSessionId)
        , m_userSessionIdHash(calculateUserSessionIdHash(userSessionId))
        , m_udpCryptKey(udpCryptKey)
    {
        m_aes.setPaddingEnabled(false);
    }

    // (hash, cipher text of (session id, message)), as a client sends it.
    QByteArray datagram(const NetworkMessage &message)
    {
        ArgList plain;
        plain.appendByteArray(m_userSessionId);
        plain.appendByteArray(message.toByteArray(false));
        ArgList outer;
        outer.appendByteArray(m_userSessionIdHash);
        outer.appendByteArray(m_aes.encrypt(plain.toByteArray(), m_udpCryptKey));
        return outer.toByteArray();
    }

    // The request ids of the ping answers that reached the socket and open under the session's key.
    QList<quint32> answeredPings(QUdpSocket &socket)
    {
        QList<quint32> ids;
        while (socket.hasPendingDatagrams()) {
            ArgList plain;
            QByteArray sessionId;
            QByteArray messageBytes;
            if (!ArgList::fromByteArray(m_aes.decrypt(socket.receiveDatagram().data(), m_udpCryptKey), &plain)
                || !plain.getByteArray(0, &sessionId) || sessionId != m_userSessionId
                || !plain.getByteArray(1, &messageBytes))
                continue;
            const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(messageBytes));
            if (message && message->type() == NetworkMessageType::UdpPingResponse)
                ids.append(static_cast<const UdpPingResponse &>(*message).requestId());
        }
        return ids;
    }

private:
    QByteArray m_userSessionId;
    QByteArray m_userSessionIdHash;
    QByteArray m_udpCryptKey;
    AesCrypt m_aes;
};

std::unique_ptr<QUdpSocket> boundUdpSocket()
{
    auto socket = std::make_unique<QUdpSocket>();
    socket->setProxy(QNetworkProxy::NoProxy);
    EXPECT_TRUE(socket->bind(QHostAddress(QHostAddress::LocalHost), 0));
    return socket;
}

// Connections that send nothing, each opened again as soon as the server closes it, on a thread of their own: the
// flood does not slow the clients of the test, as it would not slow a user on another machine behind the same
// address.
class SilentFlood
{
public:
    SilentFlood(quint16 port, int count)
        : m_port(port)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [this, count] {
                for (int i = 0; i < count; ++i) {
                    auto socket = std::make_unique<QTcpSocket>();
                    socket->setProxy(QNetworkProxy::NoProxy);
                    QTcpSocket *raw = socket.get();
                    QObject::connect(raw, &QTcpSocket::disconnected, raw, [this, raw] { reopen(raw); });
                    QObject::connect(raw, &QTcpSocket::errorOccurred, raw, [this, raw] {
                        if (raw->state() == QAbstractSocket::UnconnectedState)
                            reopen(raw);
                    });
                    raw->connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
                    m_sockets.push_back(std::move(socket));
                }
            },
            Qt::BlockingQueuedConnection);
    }

    ~SilentFlood()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { m_sockets.clear(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    qint64 reopened() const { return m_reopened.load(); }

private:
    void reopen(QTcpSocket *socket)
    {
        ++m_reopened;
        // Queued: the socket is still inside its own signal.
        QMetaObject::invokeMethod(
            socket, [this, socket] { socket->connectToHost(QHostAddress(QHostAddress::LocalHost), m_port); },
            Qt::QueuedConnection);
    }

    quint16 m_port;
    QThread m_thread;
    QObject m_context;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    std::atomic<qint64> m_reopened{0};
};

// The suite's server forgets exact copies of a session's datagrams this soon, so that a copy sent past the window
// is there to be sent within the test's time instead of ten seconds on.
constexpr qint64 kReplayWindowMsec = 100;

class E2eHostileNetworkTest : public E2eFixture
{
public:
    static void SetUpTestSuite()
    {
        setServerVariables(
            {{QString::fromLatin1(UdpDatagramProcessor::ReplayWindowVariable), QString::number(kReplayWindowMsec)}});
        E2eFixture::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        E2eFixture::TearDownTestSuite();
        setServerVariables({});
    }
};

TEST_F(E2eHostileNetworkTest, AUdpPingSentAgainFromAnotherPortLaterIsDroppedAndMovesNoVoice)
{
    const std::unique_ptr<E2eClient> bob = loginAs(QStringLiteral("bob"));
    const auto keyEvent = bob->waitForEvent<UdpCryptKeyChangedEvent>();
    ASSERT_TRUE(keyEvent);
    UdpSessionClient session(bob->userSessionId(), keyEvent->udpCryptKey());
    const std::unique_ptr<QUdpSocket> client = boundUdpSocket();
    const std::unique_ptr<QUdpSocket> replayer = boundUdpSocket();
    QList<quint32> clientAnswers;
    QList<quint32> replayerAnswers;
    const auto ping = [&](QUdpSocket &from, const QByteArray &datagram, quint32 answeredId) {
        from.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), port());
        return E2eClient::waitFor([&] {
            clientAnswers += session.answeredPings(*client);
            replayerAnswers += session.answeredPings(*replayer);
            return clientAnswers.contains(answeredId);
        });
    };

    // The session's side of the UDP thread is made there as the session is: a datagram that comes before it is
    // dropped, as a real client's first ping may be, and the client pings again until it is answered.
    ASSERT_TRUE(E2eClient::waitFor([&] {
        client->writeDatagram(session.datagram(UdpPingRequest(0)), QHostAddress(QHostAddress::LocalHost), port());
        clientAnswers += session.answeredPings(*client);
        return clientAnswers.contains(0);
    }));
    clientAnswers.clear();

    const QByteArray recorded = session.datagram(UdpPingRequest(1));
    ASSERT_TRUE(ping(*client, recorded, 1));
    // Past the window in which an exact copy is known as one, the copy must be told by its age. The server took the
    // ping before its answer came, and both read the same monotonic clock: once the window has passed here since
    // the answer, it has passed there since the ping.
    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    ASSERT_TRUE(E2eClient::waitFor([&] { return sinceAnswer.elapsed() > kReplayWindowMsec; }));
    replayer->writeDatagram(recorded, QHostAddress(QHostAddress::LocalHost), port());
    // A copy taken for new is answered at the replayer's port, where everything the session gets goes from then
    // on (the voice it listens to too) until its client sends again. The client's next ping is answered after
    // whatever the copy got: the UDP thread takes them in order.
    const QByteArray next = session.datagram(UdpPingRequest(2));
    ASSERT_TRUE(ping(*client, next, 2)) << "the session's datagrams went to the replayer: " << replayerAnswers.size();
    std::cout << "[ figures ] answers at the replaying port: " << replayerAnswers.size() << std::endl;
    EXPECT_TRUE(replayerAnswers.isEmpty());
    // The window really was passed: from the client's own address the same copy is now taken again, as a client
    // that sends one datagram twice would have it.
    clientAnswers.clear();
    EXPECT_TRUE(ping(*client, recorded, 1)) << "the copy is still remembered: the server kept its ten-second window";

    // A client whose address changed (a new port behind its router) is followed with its next ping.
    const QByteArray moved = session.datagram(UdpPingRequest(3));
    replayer->writeDatagram(moved, QHostAddress(QHostAddress::LocalHost), port());
    EXPECT_TRUE(E2eClient::waitFor([&] {
        replayerAnswers += session.answeredPings(*replayer);
        return replayerAnswers.contains(3);
    }));
}

TEST_F(E2eHostileNetworkTest, SilentConnectionsFromAUsersAddressDoNotKeepItsLoginsOut)
{
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "the flood of reconnections runs in the ASan build";
    // Far more than the places an address has before login, each opened again as soon as it is closed.
    SilentFlood flood(port(), 1000);
    ASSERT_TRUE(E2eClient::waitFor([&] { return flood.reopened() >= 1000; }));

    constexpr int kLogins = 13;
    int loggedIn = 0;
    std::vector<std::unique_ptr<E2eClient>> clients;
    for (int i = 0; i < kLogins; ++i) {
        auto client = std::make_unique<E2eClient>(port());
        if (client->waitForEncrypted() && client->handshake()
            && client->login(QStringLiteral("bob"), password(QStringLiteral("bob"))).status()
                == LoginResponseStatus::Success)
            ++loggedIn;
        clients.push_back(std::move(client));
    }
    std::cout << "[ figures ] logins from the flooded address: " << loggedIn << " of " << kLogins
              << "; silent connections reopened: " << flood.reopened() << std::endl;
    EXPECT_EQ(loggedIn, kLogins);
}

// Whether the server's port completes a TLS handshake with a client that offers only the suite (TLS 1.2) or only
// TLS 1.3 (an empty suite), as the openssl program does.
bool handshakeSucceeds(quint16 port, const QString &suite)
{
    QStringList arguments{QStringLiteral("s_client"), QStringLiteral("-connect"),
                          QStringLiteral("127.0.0.1:%1").arg(port)};
    if (suite.isEmpty())
        arguments << QStringLiteral("-tls1_3");
    else
        arguments << QStringLiteral("-tls1_2") << QStringLiteral("-cipher") << suite;
    const ProcessResult result = runProcess(QStringLiteral("openssl"), arguments);
    const bool agreed = result.exitCode == 0
        && result.standardOutput.contains(suite.isEmpty() ? QStringLiteral("TLSv1.3")
                                                          : QStringLiteral("Cipher is ") + suite);
    std::cout << "[ figures ] " << (suite.isEmpty() ? "TLS 1.3" : suite.toStdString()) << ": "
              << (agreed ? "accepted" : "refused") << std::endl;
    return agreed;
}

TEST_F(E2eHostileNetworkTest, Tls12IsSpokenOnlyWithEphemeralKeysAndAeadCiphers)
{
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "child processes are not started under ThreadSanitizer";
    const struct {
        const char *suite;
        bool accepted;
    } cases[] = {
        {"AES256-GCM-SHA384", false},         // RSA key exchange: no forward secrecy
        {"AES128-SHA", false},                // RSA key exchange, CBC
        {"ECDHE-RSA-AES256-SHA", false},      // CBC with SHA-1
        {"ECDHE-RSA-AES128-SHA256", false},   // CBC
        {"DHE-RSA-AES256-GCM-SHA384", false}, // finite-field exchange
        {"ECDHE-RSA-AES128-GCM-SHA256", true},
        {"ECDHE-RSA-AES256-GCM-SHA384", true},
        {"ECDHE-RSA-CHACHA20-POLY1305", true},
        {"", true}, // TLS 1.3
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.suite);
        EXPECT_EQ(handshakeSucceeds(port(), QString::fromLatin1(c.suite)), c.accepted);
    }
    // The framed clients still come in.
    EXPECT_GT(loginAs(QStringLiteral("alice"))->userId(), 0);
}

} // namespace
