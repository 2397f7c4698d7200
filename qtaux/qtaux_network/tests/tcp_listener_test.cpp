#include "data_frame.h"
#include "impl/shared_tls_context.h"
#include "impl/tls_handshake_threads.h"
#include "log_capture.h"
#include "openssl_tool.h"
#include "peer_log_limiter.h"
#include "ssl_certificate_factory.h"
#include "tcp_connection_tracker.h"
#include "tcp_listener.h"
#include "tcp_socket_protocol_resolver.h"
#include "test_timing.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSet>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The ceiling of every wait for something that normally takes milliseconds.
int waitMsec()
{
    return waitCeilingMs(30000);
}

// The time limit, in seconds, that the client programs (curl, the Python clients) give themselves: below the wait
// for them, so that a client that gives up says why.
QString peerSeconds()
{
    return QString::number(waitCeilingMs(20000) / 1000);
}

// A handshake record whose handshake type is ClientHello; enough for the listener to take it for one.
const QByteArray kFakeClientHello = QByteArray::fromHex("16030100050100000100");

class Received
{
public:
    explicit Received(TcpListener *listener)
    {
        QObject::connect(listener, &TcpListener::newDataFrameConnection, listener,
                         [this](QTcpSocket *socket) { take("DataFrame", socket); });
        QObject::connect(listener, &TcpListener::newHttpConnection, listener,
                         [this](QTcpSocket *socket) { take("Http", socket); });
        QObject::connect(listener, &TcpListener::newWebSocketConnection, listener,
                         [this](QTcpSocket *socket) { take("WebSocket", socket); });
    }
    ~Received()
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets))
            delete socket.data();
    }

    QStringList kinds;
    qsizetype count() const { return m_sockets.size(); }
    QTcpSocket *at(qsizetype i) const { return m_sockets.at(i).data(); }
    QTcpSocket *last() const { return m_sockets.isEmpty() ? nullptr : m_sockets.last().data(); }

private:
    void take(const QString &kind, QTcpSocket *socket)
    {
        EXPECT_EQ(socket->parent(), nullptr);
        kinds.append(kind);
        m_sockets.append(socket);
    }

    // Some receivers hand the socket on (the WebSocket server deletes it itself).
    QList<QPointer<QTcpSocket>> m_sockets;
};

class TcpListenerTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_tool = new OpensslTool;
        ASSERT_TRUE(s_tool->makeSelfSigned("server", "ec:P-256", "pass"));
        s_certificate = new SslCertificate(SslCertificateFactory::createFromFile(
            s_tool->path("server.pem"), s_tool->path("server.key"), "pass", nullptr));
        ASSERT_FALSE(s_certificate->isNull());
    }
    static void TearDownTestSuite()
    {
        delete s_certificate;
        delete s_tool;
    }

    void SetUp() override
    {
        // Each case counts its own lines about peers: what the cases before it logged from 127.0.0.1 does not
        // hold back this one's.
        PeerLogLimiter::instance().reset();
        startListener(s_certificate->certificate(), s_certificate->privateKey());
    }

    void TearDown() override
    {
        for (QProcess *process : std::as_const(m_processes)) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(waitMsec());
            }
            delete process;
        }
        m_received.reset();
        delete m_listener;
    }

    void startListener(const QSslCertificate &certificate, const QSslKey &key, const QString &host = "127.0.0.1")
    {
        delete m_listener;
        m_listener = new TcpListener(HostPort(host, 0), certificate, key, nullptr);
        ASSERT_TRUE(m_listener->isListening()) << m_listener->errorString().toStdString();
        // The limit a peer has to say what it speaks is a wait of the tests too: two dozen handshakes at once in this
        // one thread may take longer than the server's ten seconds on a busy machine. Tests of the limit set theirs.
        m_listener->setProtocolResolveTimeout(waitMsec());
        m_received = std::make_unique<Received>(m_listener);
    }

    quint16 port() const { return m_listener->serverPort(); }

    QProcess *startProcess(const QString &program, const QStringList &arguments)
    {
        auto *process = new QProcess;
        m_processes.append(process);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(waitMsec())) << program.toStdString();
        return process;
    }

    QProcess *startTlsClient()
    {
        return startProcess("openssl", {"s_client", "-connect", QString("127.0.0.1:%1").arg(port()), "-quiet",
                                        "-nocommands"});
    }

    bool waitForFinished(QProcess *process)
    {
        return QTest::qWaitFor([process] { return process->state() == QProcess::NotRunning; }, waitMsec());
    }

    // A plain client socket connected to the listener.
    std::unique_ptr<QTcpSocket> connectPlain()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port());
        EXPECT_TRUE(socket->waitForConnected(waitMsec()));
        return socket;
    }

    // A TLS client that sends `bytes` right after its handshake.
    std::unique_ptr<QSslSocket> connectTls(const QByteArray &bytes)
    {
        auto client = std::make_unique<QSslSocket>();
        client->setPeerVerifyMode(QSslSocket::VerifyNone);
        QObject::connect(client.get(), &QSslSocket::encrypted, client.get(),
                         [socket = client.get(), bytes] { socket->write(bytes); });
        client->connectToHostEncrypted("127.0.0.1", port());
        return client;
    }

    // What the device delivers until it holds at least `size` bytes, or all it delivered by the wait's end.
    static QByteArray readAtLeast(QIODevice *device, qsizetype size)
    {
        QByteArray received;
        // A short answer is the caller's failure to report, with what did come.
        [[maybe_unused]] const bool complete = QTest::qWaitFor(
            [&] {
                received += device->readAll();
                return received.size() >= size;
            },
            waitMsec());
        return received;
    }

    bool waitForDisconnect(QTcpSocket *socket)
    {
        return QTest::qWaitFor([socket] { return socket->state() == QAbstractSocket::UnconnectedState; }, waitMsec());
    }

    static void answerHttp(QTcpSocket *socket, const QByteArray &body)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->flush();
    }

    static OpensslTool *s_tool;
    static SslCertificate *s_certificate;
    TcpListener *m_listener = nullptr;
    std::unique_ptr<Received> m_received;
    QList<QProcess *> m_processes;
};

OpensslTool *TcpListenerTest::s_tool = nullptr;
SslCertificate *TcpListenerTest::s_certificate = nullptr;

TEST_F(TcpListenerTest, FramedProtocolInsideTlsIsHandedOverFromItsSignature)
{
    const QByteArray frame = DataFrame(QByteArray("hello frames")).toByteArray();
    QProcess *client = startTlsClient();
    client->write(frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_received->kinds.isEmpty(); }, waitMsec()));
    EXPECT_EQ(m_received->kinds, QStringList{"DataFrame"});
    QTcpSocket *socket = m_received->last();
    auto *sslSocket = qobject_cast<QSslSocket *>(socket);
    ASSERT_NE(sslSocket, nullptr);
    EXPECT_TRUE(sslSocket->isEncrypted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket->bytesAvailable() >= frame.size(); }, waitMsec()));
    EXPECT_EQ(socket->readAll(), frame);

    // The stream stays usable in both directions.
    socket->write("VIZIREV:reply");
    QByteArray echoed;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            echoed += client->readAllStandardOutput();
            return echoed.size() >= 13;
        },
        waitMsec()));
    EXPECT_EQ(echoed, "VIZIREV:reply");
}

TEST_F(TcpListenerTest, FramedProtocolWithoutTlsIsRefused)
{
    LogCapture log;
    auto client = connectPlain();
    client->write(DataFrame(QByteArray("x")).toByteArray());
    EXPECT_TRUE(waitForDisconnect(client.get()));
    EXPECT_TRUE(m_received->kinds.isEmpty());
    EXPECT_EQ(log.count(QtCriticalMsg, "DataFrame protocol on non-encrypted socket is not supported"), 1)
        << log.text().toStdString();
}

TEST_F(TcpListenerTest, HttpPlainAndInsideTls)
{
    for (const QString scheme : {"http", "https"}) {
        const int before = m_received->count();
        QProcess *curl = startProcess(
            "curl",
            {"-sS", "-k", "--max-time", peerSeconds(), QString("%1://127.0.0.1:%2/hello?x=1").arg(scheme).arg(port())});
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_received->count() > before; }, waitMsec()));
        EXPECT_EQ(m_received->kinds.last(), "Http");
        QTcpSocket *socket = m_received->last();
        EXPECT_EQ(qobject_cast<QSslSocket *>(socket)->isEncrypted(), scheme == "https");
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket->canReadLine(); }, waitMsec()));
        EXPECT_EQ(socket->readLine(), "GET /hello?x=1 HTTP/1.1\r\n");
        answerHttp(socket, "ok " + scheme.toLatin1());
        ASSERT_TRUE(waitForFinished(curl));
        EXPECT_EQ(curl->exitCode(), 0) << curl->readAllStandardError().toStdString();
        EXPECT_EQ(curl->readAllStandardOutput(), "ok " + scheme.toLatin1());
    }
}

// A browser's second connection resumes the TLS session of its first; both TLS versions must accept that.
TEST_F(TcpListenerTest, ResumedTlsSessionsAreAccepted)
{
    const char *script = R"(
import socket, ssl, sys
context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE
context.maximum_version = ssl.TLSVersion.TLSv1_2 if sys.argv[2] == "1.2" else ssl.TLSVersion.TLSv1_3
limit = int(sys.argv[3])
def connect(session):
    tls = context.wrap_socket(socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=limit), session=session)
    tls.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
    tls.recv(100)  # the answer also carries a TLS 1.3 session ticket
    kept = (tls.session, tls.session_reused)
    tls.close()
    return kept
first, _ = connect(None)
_, reused = connect(first)
print("reused" if reused else "not reused")
)";
    QObject::connect(m_listener, &TcpListener::newHttpConnection, m_listener,
                     [](QTcpSocket *socket) { answerHttp(socket, "ok"); });
    for (const QString version : {"1.2", "1.3"}) {
        SCOPED_TRACE(version.toStdString());
        QProcess *python =
            startProcess("/usr/bin/python3", {"-c", script, QString::number(port()), version, peerSeconds()});
        ASSERT_TRUE(waitForFinished(python));
        EXPECT_EQ(python->exitCode(), 0) << python->readAllStandardError().toStdString();
        EXPECT_EQ(python->readAllStandardOutput(), "reused\n");
    }
}

TEST_F(TcpListenerTest, WebSocketPlainAndInsideTlsReachTheWebSocketServerIntact)
{
    QWebSocketServer server("test", QWebSocketServer::NonSecureMode);
    QList<QWebSocket *> clients;
    QObject::connect(m_listener, &TcpListener::newWebSocketConnection, &server,
                     [&server](QTcpSocket *socket) { server.handleConnection(socket); });
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        QWebSocket *webSocket = server.nextPendingConnection();
        clients.append(webSocket);
        QObject::connect(webSocket, &QWebSocket::textMessageReceived, webSocket,
                         [webSocket](const QString &text) { webSocket->sendTextMessage("echo " + text); });
    });

    const char *script = R"(
import asyncio, ssl, sys, websockets
async def main(uri, limit):
    context = None
    if uri.startswith("wss"):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
    async with websockets.connect(uri, ssl=context, open_timeout=limit) as ws:
        await ws.send("hi")
        print(await asyncio.wait_for(ws.recv(), limit))
asyncio.run(main(sys.argv[1], int(sys.argv[2])))
)";
    for (const QString scheme : {"ws", "wss"}) {
        QProcess *python =
            startProcess("/usr/bin/python3",
                         {"-c", script, QString("%1://127.0.0.1:%2/events").arg(scheme).arg(port()), peerSeconds()});
        ASSERT_TRUE(waitForFinished(python));
        EXPECT_EQ(python->exitCode(), 0) << python->readAllStandardError().toStdString();
        EXPECT_EQ(python->readAllStandardOutput(), "echo hi\n");
    }
    EXPECT_EQ(m_received->kinds, (QStringList{"WebSocket", "WebSocket"}));
    qDeleteAll(clients);
}

TEST_F(TcpListenerTest, ConnectionHeaderListingSeveralTokensIsAWebSocket)
{
    auto client = connectPlain();
    client->write("GET /events HTTP/1.1\r\nHost: a\r\nconnection: keep-alive, Upgrade\r\nupgrade: WebSocket\r\n"
                  "Sec-WebSocket-Version: 13\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_received->kinds.isEmpty(); }, waitMsec()));
    EXPECT_EQ(m_received->kinds, QStringList{"WebSocket"});
    QTcpSocket *socket = m_received->last();
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket->canReadLine(); }, waitMsec()));
    EXPECT_EQ(socket->readLine(), "GET /events HTTP/1.1\r\n");
}

// The short limits below are stretched like the waits: the client's first bytes must reach the listener before it.
TEST_F(TcpListenerTest, SlowClientIsClosedSilentlyAfterTheLimit)
{
    m_listener->setProtocolResolveTimeout(waitCeilingMs(200));
    LogCapture log;
    auto client = connectPlain();
    client->write("VIZIREV"); // one byte short of a decision
    EXPECT_TRUE(waitForDisconnect(client.get()));
    EXPECT_TRUE(m_received->kinds.isEmpty());
    for (const LogCapture::Line &line : log.lines())
        EXPECT_NE(line.type, QtCriticalMsg) << line.text.toStdString();
}

TEST_F(TcpListenerTest, SilentTlsPeerIsClosedAfterTheLimit)
{
    m_listener->setProtocolResolveTimeout(waitCeilingMs(500));
    QProcess *client = startTlsClient(); // completes the handshake, then says nothing
    ASSERT_TRUE(waitForFinished(client));
    EXPECT_TRUE(m_received->kinds.isEmpty());
}

// The limit runs from acceptance over both phases: eight plain bytes one at a time, the handshake, then a
// header one byte per record inside TLS. A fresh limit for the TLS phase would start when the eighth plain byte
// has arrived and keep the peer at least until that moment plus the limit; the one limit cuts it about a limit
// after acceptance, well before the end of the plain phase plus three quarters of the limit. The durations are
// stretched like the waits, so that a slow machine still fits the plain phase and the handshake into the limit;
// they are long enough that a cut coming late on a busy machine (the handshake threads run at the lowest weight)
// stays apart from one a fresh limit would make.
TEST_F(TcpListenerTest, PeerTricklingThroughBothPhasesIsCutAtTheOneLimit)
{
    const int limitMsec = waitCeilingMs(2000);
    const int plainStepMsec = waitCeilingMs(150);
    m_listener->setProtocolResolveTimeout(limitMsec);

    // The client talks to the listener through a relay that passes its first eight bytes on one at a time.
    QTcpServer relay;
    ASSERT_TRUE(relay.listen(QHostAddress::LocalHost, 0));
    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.connectToHostEncrypted("127.0.0.1", relay.serverPort());
    ASSERT_TRUE(relay.waitForNewConnection(waitMsec()));
    std::unique_ptr<QTcpSocket> inbound(relay.nextPendingConnection());
    auto outbound = connectPlain();
    QElapsedTimer sinceAccepted;
    sinceAccepted.start();

    QByteArray pending;
    int plainBytesSent = 0;
    qint64 plainPhaseEnd = -1; // when the eighth plain byte was written, after acceptance
    const auto forward = [&] {
        if (plainBytesSent >= 8 && !pending.isEmpty()) {
            outbound->write(pending);
            pending.clear();
        }
    };
    QObject::connect(inbound.get(), &QIODevice::readyRead, inbound.get(), [&] {
        pending += inbound->readAll();
        forward();
    });
    QObject::connect(outbound.get(), &QIODevice::readyRead, outbound.get(),
                     [&] { inbound->write(outbound->readAll()); });
    QTimer plainStep;
    plainStep.setInterval(plainStepMsec);
    QObject::connect(&plainStep, &QTimer::timeout, &plainStep, [&] {
        if (plainBytesSent < 8 && !pending.isEmpty()) {
            outbound->write(pending.first(1));
            pending.remove(0, 1);
            if (++plainBytesSent == 8)
                plainPhaseEnd = sinceAccepted.elapsed();
        }
        forward();
    });
    plainStep.start();

    const QByteArray endlessHead = "GET / HTTP/1.1\r\nX-Slow: " + QByteArray(100000, 's');
    qsizetype tlsBytesSent = 0;
    QTimer tlsStep;
    tlsStep.setInterval(20);
    QObject::connect(&tlsStep, &QTimer::timeout, &tlsStep, [&] {
        if (client.isEncrypted())
            client.write(endlessHead.mid(tlsBytesSent++, 1));
    });
    tlsStep.start();

    EXPECT_TRUE(waitForDisconnect(outbound.get()));
    const qint64 elapsed = sinceAccepted.elapsed();
    EXPECT_GT(tlsBytesSent, 0) << "the handshake did not complete within the limit";
    // The clock started before the listener accepted, so it reads at least the limit.
    EXPECT_GE(elapsed, limitMsec - 50);
    ASSERT_GE(plainPhaseEnd, 0) << "the plain phase did not end";
    EXPECT_LT(elapsed, plainPhaseEnd + limitMsec * 3 / 4);
    EXPECT_TRUE(m_received->kinds.isEmpty());
}

// Every byte of the head in a read of its own: plain, and inside TLS one byte per record. The receiver still
// reads the stream whole from its first byte, including what follows after the hand-over.
TEST_F(TcpListenerTest, HeadArrivingByteByByteIsDetectedAndReadIntact)
{
    const QByteArray head = "GET /events HTTP/1.1\r\nHost: a\r\nUser-Agent: " + QByteArray(300, 'u')
            + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    const QByteArray rest = "Sec-WebSocket-Version: 13\r\n\r\n";
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "inside TLS" : "plain");
        const int before = m_received->count();
        std::unique_ptr<QTcpSocket> client = tls ? connectTls({}) : connectPlain();
        if (tls) {
            auto *sslClient = qobject_cast<QSslSocket *>(client.get());
            ASSERT_TRUE(QTest::qWaitFor([&] { return sslClient->isEncrypted(); }, waitMsec()));
        }
        for (const char byte : head) {
            client->write(&byte, 1);
            client->flush();
            QTest::qWait(0);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_received->count() > before; }, waitMsec()));
        EXPECT_EQ(m_received->kinds.last(), "WebSocket");
        client->write(rest);
        QTcpSocket *socket = m_received->last();
        EXPECT_EQ(readAtLeast(socket, head.size() + rest.size()), head + rest);
    }
}

// The TLS connections of one peer share one TLS context, built for the first (they meet the same handshake
// thread), and come back to the listener's thread; a changed default TLS configuration gets a context of its own.
TEST_F(TcpListenerTest, TlsConnectionsOfOnePeerShareOneContext)
{
    constexpr int kClients = 24;
    const QByteArray frame = DataFrame(QByteArray("shared")).toByteArray();
    std::vector<std::unique_ptr<QSslSocket>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(connectTls(frame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received->count() == kClients; }, waitMsec()));

    const void *context = qtaux_network_impl::SharedTlsContext::contextOf(
        qobject_cast<QSslSocket *>(m_received->at(0)));
    EXPECT_NE(context, nullptr);
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE(i);
        QTcpSocket *socket = m_received->at(i);
        EXPECT_EQ(m_received->kinds.at(i), "DataFrame");
        EXPECT_EQ(socket->thread(), QThread::currentThread());
        EXPECT_EQ(qtaux_network_impl::SharedTlsContext::contextOf(qobject_cast<QSslSocket *>(socket)), context);
        EXPECT_EQ(readAtLeast(socket, frame.size()), frame);
    }

    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(saved); });
    QSslConfiguration changed = saved;
    changed.setPeerVerifyDepth(saved.peerVerifyDepth() + 3);
    QSslConfiguration::setDefaultConfiguration(changed);
    for (int i = 0; i < 2; ++i)
        clients.push_back(connectTls(frame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received->count() == kClients + 2; }, waitMsec()));
    const void *changedContext = qtaux_network_impl::SharedTlsContext::contextOf(
        qobject_cast<QSslSocket *>(m_received->at(kClients)));
    EXPECT_NE(changedContext, nullptr);
    EXPECT_NE(changedContext, context);
    EXPECT_EQ(qtaux_network_impl::SharedTlsContext::contextOf(qobject_cast<QSslSocket *>(m_received->at(kClients + 1))),
              changedContext);
}

// Each is closed, and the log tells of them up to the lines a peer may have a minute.
TEST_F(TcpListenerTest, UnknownFirstBytesAreRefused)
{
    PeerLogLimiter::instance().reset();
    const int logged = PeerLogLimiter::instance().maxLinesPerWindow();
    const QByteArray garbage[] = {QByteArray("get / HTTP/1.1\r\n\r\n"), QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08")};
    LogCapture log;
    for (int i = 0; i < logged + 2; ++i) {
        auto client = connectPlain();
        client->write(garbage[i % 2]);
        EXPECT_TRUE(waitForDisconnect(client.get())) << i;
        EXPECT_EQ(log.count(QtCriticalMsg, "Unknown protocol on"), std::min(i + 1, logged)) << log.text().toStdString();
    }
    EXPECT_TRUE(m_received->kinds.isEmpty());
}

// The HTTP server answers an over-long head itself; the listener hands it over with every byte that arrived.
TEST_F(TcpListenerTest, OverlongGetHeaderGoesToHttp)
{
    LogCapture log;
    auto client = connectPlain();
    QByteArray sent = "GET / HTTP/1.1\r\n";
    client->write(sent);
    for (int i = 0; i < 40 && m_received->kinds.isEmpty(); ++i) {
        const QByteArray line = "X-Filler: " + QByteArray(1000, 'f') + "\r\n";
        client->write(line);
        sent += line;
        client->waitForBytesWritten(waitMsec());
        QTest::qWait(1);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_received->kinds.isEmpty(); }, waitMsec()));
    EXPECT_EQ(m_received->kinds, QStringList{"Http"});
    QTcpSocket *server = m_received->last();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->bytesAvailable() >= sent.size(); }, waitMsec()));
    EXPECT_EQ(server->read(sent.size()), sent);
    EXPECT_EQ(log.count(QtCriticalMsg, "Unknown protocol on"), 0) << log.text().toStdString();
}

TEST_F(TcpListenerTest, ClientHelloInsideTlsIsRefused)
{
    LogCapture log;
    QProcess *client = startTlsClient();
    client->write(kFakeClientHello);
    ASSERT_TRUE(waitForFinished(client));
    EXPECT_TRUE(m_received->kinds.isEmpty());
    EXPECT_EQ(log.count(QtCriticalMsg,
                        "Trying to initiate SSL-Handshake on already encrypted socket, aborting connection..."),
              1)
        << log.text().toStdString();
}

TEST_F(TcpListenerTest, WithoutCertificateTlsIsRefusedAndPlainHttpWorks)
{
    startListener(QSslCertificate(), QSslKey());
    {
        LogCapture log;
        QProcess *client = startTlsClient();
        ASSERT_TRUE(waitForFinished(client));
        EXPECT_NE(client->exitCode(), 0);
        EXPECT_EQ(log.count(QtCriticalMsg,
                            "Failed to initiate SSL-Handshake, m_certificate or/and m_privateKey are NULLs"),
                  1)
            << log.text().toStdString();
    }
    auto client = connectPlain();
    client->write("POST /api HTTP/1.1\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_received->kinds.isEmpty(); }, waitMsec()));
    EXPECT_EQ(m_received->kinds, QStringList{"Http"});
}

TEST_F(TcpListenerTest, Ipv6PeersAreNeverBlocked)
{
    if (QHostAddress(QHostAddress::LocalHostIPv6).isNull() || !QTcpServer().listen(QHostAddress::LocalHostIPv6, 0))
        GTEST_SKIP() << "no IPv6 loopback here";
    startListener(s_certificate->certificate(), s_certificate->privateKey(), "::1");
    QProcess *curl =
        startProcess("curl", {"-sS", "-g", "--max-time", peerSeconds(), QString("http://[::1]:%1/").arg(port())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_received->kinds.isEmpty(); }, waitMsec()));
    answerHttp(m_received->last(), "six");
    ASSERT_TRUE(waitForFinished(curl));
    EXPECT_EQ(curl->readAllStandardOutput(), "six");
}

// Many clients from several addresses at once, each speaking its protocol inside TLS right after its handshake:
// every connection comes back to the listener's thread as what it speaks, with its first bytes intact and the
// stream usable both ways. Under ThreadSanitizer this is also the check that the sockets' way to the handshake
// threads and back orders every use of them.
TEST_F(TcpListenerTest, AStormOfTlsHandshakesFromSeveralPeersComesBackIntact)
{
    // Many more clients per peer than a handshake thread starts in one turn: the others wait their turn.
    constexpr int kPeers = 2;
    constexpr int kClientsPerPeer = 9 * qtaux_network_impl::TlsHandshaker::MaxHandshakesStartedPerTurn;
    const QByteArray frame = DataFrame(QByteArray("storm")).toByteArray();
    const QByteArray request = "GET /storm HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<std::unique_ptr<QSslSocket>> clients;
    QHash<QString, QByteArray> sentFrom; // the client's local port -> what it sent
    for (int peer = 0; peer < kPeers; ++peer) {
        for (int i = 0; i < kClientsPerPeer; ++i) {
            const QByteArray bytes = i % 3 == 0 ? request : frame;
            auto client = std::make_unique<QSslSocket>();
            client->setPeerVerifyMode(QSslSocket::VerifyNone);
            ASSERT_TRUE(client->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(peer + 1)), 0));
            QObject::connect(client.get(), &QSslSocket::encrypted, client.get(),
                             [socket = client.get(), bytes] { socket->write(bytes); });
            client->connectToHostEncrypted("127.0.0.1", port());
            clients.push_back(std::move(client));
        }
    }
    constexpr int kClients = kPeers * kClientsPerPeer;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received->count() == kClients; }, waitMsec()))
        << m_received->count();

    QSet<QString> peers;
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE(i);
        QTcpSocket *socket = m_received->at(i);
        ASSERT_NE(socket, nullptr);
        EXPECT_EQ(socket->thread(), QThread::currentThread());
        peers.insert(socket->peerAddress().toString());
        const bool http = m_received->kinds.at(i) == "Http";
        EXPECT_EQ(m_received->kinds.at(i), http ? "Http" : "DataFrame");
        const QByteArray expected = http ? request : frame;
        EXPECT_EQ(readAtLeast(socket, expected.size()), expected);
        socket->write("back");
    }
    EXPECT_EQ(peers.size(), kPeers);
    for (const auto &client : clients)
        EXPECT_EQ(readAtLeast(client.get(), 4), "back");
}

// A storm of connections waiting in the system's queue (clients reconnecting after a restart) is taken a few at a
// time: the loop's other work runs between the batches, and every connection is taken in the end.
TEST_F(TcpListenerTest, AStormOfWaitingConnectionsIsTakenOverSeveralTurns)
{
    constexpr int kClients = 4 * TcpListener::AcceptsPerTurn + 5;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(connectPlain()); // connected in the system's queue; the loop has not run meanwhile
    const TcpConnectionTracker *tracker = m_listener->connectionTracker();
    ASSERT_EQ(tracker->connectionCount(), 0);

    // A timer of no interval times out once a turn: what the loop's other work sees.
    QList<int> seenByOtherWork;
    QTimer everyTurn;
    everyTurn.setInterval(0);
    QObject::connect(&everyTurn, &QTimer::timeout, &everyTurn,
                     [&] { seenByOtherWork.append(tracker->connectionCount()); });
    everyTurn.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tracker->connectionCount() == kClients; }, waitMsec()))
        << tracker->connectionCount();
    everyTurn.stop();

    EXPECT_TRUE(std::any_of(seenByOtherWork.cbegin(), seenByOtherWork.cend(),
                            [](int taken) { return taken > 0 && taken < kClients; }))
        << "seen between turns: " << QDebug::toString(seenByOtherWork).toStdString();
}

// Connections still in their handshake, or waiting for it, when the listener goes: each is closed, none is left.
TEST_F(TcpListenerTest, HandshakesInFlightCloseWithTheListener)
{
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < 9 * qtaux_network_impl::TlsHandshaker::MaxHandshakesStartedPerTurn; ++i) {
        clients.push_back(connectPlain());
        // A ClientHello record that never ends: its handshake waits on a handshake thread.
        clients.back()->write(QByteArray::fromHex("1603010200010001fc0303"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_listener->findChildren<TcpSocketProtocolResolver *>().isEmpty(); },
                                waitMsec()));
    // The stalled handshakes, from the same address and so on the same thread, hold back no one behind them.
    const QByteArray frame = DataFrame(QByteArray("behind the stalled")).toByteArray();
    const auto honest = connectTls(frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received->count() == 1; }, waitMsec()));
    EXPECT_EQ(readAtLeast(m_received->at(0), frame.size()), frame);
    delete m_listener;
    m_listener = nullptr;
    for (const auto &client : clients)
        EXPECT_TRUE(waitForDisconnect(client.get()));
}

TEST_F(TcpListenerTest, ResolversStillRunningCloseWithTheListener)
{
    auto client = connectPlain();
    client->write("GET / HTTP/1.1\r\n"); // header not complete yet
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_listener->findChildren<TcpSocketProtocolResolver *>().isEmpty(); },
                                waitMsec()));
    delete m_listener;
    m_listener = nullptr;
    EXPECT_TRUE(waitForDisconnect(client.get()));
}

TEST(TcpListener, PortInUseIsReportedToTheOwner)
{
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    LogCapture log;
    TcpListener listener(HostPort("127.0.0.1", occupant.serverPort()), QSslCertificate(), QSslKey(), nullptr);
    EXPECT_FALSE(listener.isListening());
    EXPECT_FALSE(listener.errorString().isEmpty());
    EXPECT_EQ(listener.listenError(), listener.errorString());
    EXPECT_EQ(log.count(QtCriticalMsg, QString("Error in TcpListener, address: 127.0.0.1:%1, error: ")
                                           .arg(occupant.serverPort())),
              1)
        << log.text().toStdString();
}

// A name would make a null address, on which the socket listens on every interface: it is refused instead.
TEST(TcpListener, AHostThatIsNoIpAddressIsRefused)
{
    for (const char *host : {"localhost", "999.1.1.1", ""}) {
        SCOPED_TRACE(host);
        LogCapture log;
        TcpListener listener(HostPort(host, 0), QSslCertificate(), QSslKey(), nullptr);
        EXPECT_FALSE(listener.isListening());
        EXPECT_EQ(listener.listenError(), QString("\"%1\" is not an IP address").arg(host));
        EXPECT_EQ(log.count(QtCriticalMsg, QString("Error in TcpListener, address: %1:0, error: \"%1\" is not an IP "
                                                   "address").arg(host)),
                  1)
            << log.text().toStdString();
    }
}

TEST(TcpListener, BlockedPeers)
{
    const std::pair<const char *, bool> cases[] = {
        {"192.0.2.66", true},   {"198.51.100.66", true}, {"::ffff:192.0.2.66", true}, {"192.0.2.67", false},
        {"127.0.0.1", false},   {"::1", false},          {"0.0.0.0", false},
    };
    for (const auto &[address, blocked] : cases)
        EXPECT_EQ(TcpListener::isBlockedPeer(QHostAddress(QString::fromLatin1(address))), blocked) << address;
}

} // namespace
