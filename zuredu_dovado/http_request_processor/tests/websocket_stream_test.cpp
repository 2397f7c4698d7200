#include "web_socket/web_socket_frames.h"
#include "web_socket/web_socket_stream.h"
#include "web_socket/web_socket_stream_batch.h"

#include "socket_worker_threads.h"
#include "test_timing.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace http_request_processor_impl;

namespace {

// Streams handed over to the socket worker threads as the WebSocket server hands them, each read by Qt's own
// QWebSocket client on the main thread.
class WebSocketStreamTest : public ::testing::Test
{
protected:
    struct Client {
        std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
        QStringList received;
        QList<QByteArray> pongs;
        WebSocketStream *stream = nullptr;
    };

    void SetUp() override
    {
        m_liveBefore = WebSocketStream::liveCount();
        ASSERT_TRUE(m_listener.listen(QHostAddress::LocalHost));
        QObject::connect(&m_listener, &QTcpServer::newConnection, &m_listener, [this] {
            while (QTcpSocket *stream = m_listener.nextPendingConnection()) {
                m_streams.append(stream);
                m_upgrader.handleConnection(stream);
            }
        });
    }

    void TearDown() override
    {
        for (const auto &client : m_clients) {
            if (client->stream != nullptr)
                client->stream->dispose();
        }
        m_batches.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return WebSocketStream::liveCount() == m_liveBefore; }, waitCeilingMs(5000)));
    }

    // Opens a client and hands its server side over to a worker thread.
    Client *open()
    {
        auto client = std::make_unique<Client>();
        Client *raw = client.get();
        QObject::connect(raw->socket.get(), &QWebSocket::textMessageReceived, raw->socket.get(),
                         [raw](const QString &message) { raw->received.append(message); });
        QObject::connect(raw->socket.get(), &QWebSocket::pong, raw->socket.get(),
                         [raw](quint64, const QByteArray &payload) { raw->pongs.append(payload); });
        raw->socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(m_listener.serverPort())));
        QWebSocket *serverSide = nullptr;
        if (!QTest::qWaitFor([&] { return (serverSide = m_upgrader.nextPendingConnection()) != nullptr; },
                             waitCeilingMs(5000))
            || !QTest::qWaitFor([&] { return raw->socket->state() == QAbstractSocket::ConnectedState; },
                                waitCeilingMs(5000))) {
            ADD_FAILURE() << "The client did not connect";
            return nullptr;
        }
        // The upgraded socket came from the one stream accepted last.
        raw->stream = new WebSocketStream(serverSide, m_streams.takeLast());
        raw->stream->moveToWorkerThread(randomSocketWorkerThread());
        m_clients.push_back(std::move(client));
        return raw;
    }

    // A client that speaks the protocol by hand, so that the test sees every frame the server sends, its pings
    // among them (Qt's client answers them unseen): upgraded, its stream handed over; null when it did not connect.
    // What the server sent after the upgrade's answer collects in *received.
    std::unique_ptr<QTcpSocket> openRaw(QByteArray *received)
    {
        auto raw = std::make_unique<QTcpSocket>();
        raw->connectToHost(QHostAddress::LocalHost, m_listener.serverPort());
        if (!raw->waitForConnected(waitCeilingMs(5000)))
            return nullptr;
        raw->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QWebSocket *serverSide = nullptr;
        if (!QTest::qWaitFor([&] { return (serverSide = m_upgrader.nextPendingConnection()) != nullptr; },
                             waitCeilingMs(5000)))
            return nullptr;
        auto *stream = new WebSocketStream(serverSide, m_streams.takeLast());
        stream->moveToWorkerThread(randomSocketWorkerThread());
        auto client = std::make_unique<Client>();
        client->stream = stream;
        m_clients.push_back(std::move(client));
        QObject::connect(raw.get(), &QIODevice::readyRead, raw.get(), [socket = raw.get(), received] {
            *received += socket->readAll();
        });
        if (!QTest::qWaitFor([&] { return received->contains("\r\n\r\n"); }, waitCeilingMs(5000)))
            return nullptr;
        received->remove(0, received->indexOf("\r\n\r\n") + 4);
        return raw;
    }

    bool waitFor(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, waitCeilingMs(10000));
    }

    QTcpServer m_listener;
    QWebSocketServer m_upgrader{QStringLiteral("streams"), QWebSocketServer::NonSecureMode};
    QList<QPointer<QTcpSocket>> m_streams;
    std::vector<std::unique_ptr<Client>> m_clients;
    std::unique_ptr<WebSocketStreamBatches> m_batches = std::make_unique<WebSocketStreamBatches>();
    int m_liveBefore = 0;
};

// Every stream reads every message posted to it, whole and in the order posted, whether its batch carries the
// same bytes as another stream's or its own, a message in one frame or in many; the pings the clients send
// meanwhile are answered from the streams' threads, one pong owed at a time: a ping that comes while one is owed
// replaces it, so the last ping is always answered.
TEST_F(WebSocketStreamTest, EachStreamReadsItsMessagesWholeAndInOrder)
{
    std::vector<Client *> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(open());
        ASSERT_NE(clients.back(), nullptr);
    }
    constexpr int kEvents = 60;
    std::vector<QStringList> expected(clients.size());
    for (int event = 0; event < kEvents; ++event) {
        // Every third event a long text in many frames; each event one text shared by all, and one of a stream's own.
        const QString shared = event % 3 == 0 ? QString(20000, QChar(0x00e4)) + QString::number(event)
                                              : QStringLiteral("event %1").arg(event);
        const QList<QByteArray> sharedFrames{webSocketTextFrames(shared, 1024)};
        for (size_t i = 0; i < clients.size(); ++i) {
            const QString own = QStringLiteral("event %1 for %2").arg(event).arg(i);
            m_batches->add(clients[i]->stream, sharedFrames);
            m_batches->add(clients[i]->stream, {webSocketTextFrames(own)});
            expected[i] << shared << own;
        }
        m_batches->post();
        if (event % 10 == 0) {
            for (Client *client : clients)
                client->socket->ping(QByteArray::number(event));
        }
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        Client *client = clients[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(waitFor(
            [&] { return client->received.size() >= expected[i].size() && client->pongs.contains("50"); }));
        EXPECT_EQ(client->received, expected[i]);
        // In the order of their pings, none twice.
        QList<QByteArray> sorted = client->pongs;
        std::sort(sorted.begin(), sorted.end(), [](const QByteArray &a, const QByteArray &b) { return a.toInt() < b.toInt(); });
        EXPECT_EQ(client->pongs, sorted);
        EXPECT_EQ(QSet<QByteArray>(sorted.begin(), sorted.end()).size(), sorted.size());
    }
}

// A stream whose client left, or that is deleted, while a batch naming it is on its way skips it safely; the other
// streams of the batch read it; a close comes after the messages posted before it, and nothing posted after it
// reaches the client.
TEST_F(WebSocketStreamTest, AStreamThatEndsWhileABatchIsOnItsWayIsSkipped)
{
    Client *leaving = open();
    Client *deleted = open();
    Client *closed = open();
    Client *staying = open();
    ASSERT_TRUE(leaving && deleted && closed && staying);

    const QList<QByteArray> first{webSocketTextFrames(QStringLiteral("first"))};
    const QList<QByteArray> second{webSocketTextFrames(QStringLiteral("second"))};
    leaving->socket->abort();
    for (Client *client : {leaving, deleted, closed, staying})
        m_batches->add(client->stream, first);
    m_batches->post();
    closed->stream->closeLater(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("User is not active"));
    // Deleted right behind a batch that names it, as a connection that ends does.
    for (Client *client : {leaving, deleted, closed, staying})
        m_batches->add(client->stream, second);
    m_batches->post();
    deleted->stream->dispose();
    deleted->stream = nullptr;

    ASSERT_TRUE(waitFor([&] { return staying->received.size() == 2; }));
    EXPECT_EQ(staying->received, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    ASSERT_TRUE(waitFor([&] { return closed->socket->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(closed->received, QStringList{QStringLiteral("first")});
    EXPECT_EQ(closed->socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // The deleted stream's client heard no more than the two messages, in order, before the stream went away.
    ASSERT_TRUE(waitFor([&] { return deleted->socket->state() == QAbstractSocket::UnconnectedState; }));
    const QStringList both{QStringLiteral("first"), QStringLiteral("second")};
    EXPECT_EQ(deleted->received, both.first(deleted->received.size()));
    EXPECT_TRUE(leaving->received.isEmpty());
}

// The stream's end is reported from its thread, also for a client that leaves on its own.
TEST_F(WebSocketStreamTest, AClientThatLeavesIsReported)
{
    Client *client = open();
    ASSERT_NE(client, nullptr);
    int disconnected = 0;
    // Received on the main thread, as a connection receives it.
    QObject::connect(client->stream, &WebSocketStream::disconnected, &m_listener, [&] { ++disconnected; });
    client->socket->close();
    EXPECT_TRUE(waitFor([&] { return disconnected == 1; }));
}

// A stream that carries nothing is pinged once it has been idle for the interval, with a ping control frame that
// has no payload, and again after each further interval; the client's pong is taken without a word, and a stream
// that carries messages is pinged only once it falls silent.
TEST_F(WebSocketStreamTest, AnIdleStreamIsPingedAndItsPongsAreTaken)
{
    constexpr int kIntervalMsec = 300;
    WebSocketStream::setIdlePingInterval(kIntervalMsec);
    QByteArray received;
    const std::unique_ptr<QTcpSocket> raw = openRaw(&received);
    WebSocketStream::setIdlePingInterval(WebSocketStream::IdlePingIntervalMsec);
    ASSERT_NE(raw, nullptr);
    const QByteArray ping("\x89\x00", 2);
    ASSERT_TRUE(waitFor([&] { return received.size() >= 2; }));
    EXPECT_TRUE(received.startsWith(ping)) << received.toHex().constData();
    received.clear();

    // The browser's answer: a masked pong without payload.
    raw->write(QByteArray("\x8a\x80\x01\x02\x03\x04", 6));
    const QByteArray message = webSocketTextFrames(QStringLiteral("after the pong"));
    m_batches->add(m_clients.back()->stream, {message});
    m_batches->post();
    ASSERT_TRUE(waitFor([&] { return received.endsWith(message + ping); })) << received.toHex().constData();
    // Pings while the test was slow to post, then the message whole, then a ping once the stream was silent again.
    while (received.startsWith(ping))
        received.remove(0, ping.size());
    EXPECT_EQ(received, message + ping);
    EXPECT_EQ(raw->state(), QAbstractSocket::ConnectedState);
}

} // namespace

namespace {

// Pings that come due while long messages in many frames go out land between frames, never inside one: what the
// client reads is a sequence of whole frames, its texts the messages as sent.
TEST_F(WebSocketStreamTest, PingsDueWhileLongMessagesGoOutFallBetweenTheirFrames)
{
    WebSocketStream::setIdlePingInterval(1);
    QByteArray received;
    const std::unique_ptr<QTcpSocket> raw = openRaw(&received);
    WebSocketStream::setIdlePingInterval(WebSocketStream::IdlePingIntervalMsec);
    ASSERT_NE(raw, nullptr);
    QStringList sent;
    for (int i = 0; i < 12; ++i) {
        sent << QString(150000 + i, QChar(u'a' + i));
        m_batches->add(m_clients.back()->stream, {webSocketTextFrames(sent.last(), 1000 + 7 * i)});
        m_batches->post();
        QTest::qWait(3);
    }
    QStringList texts;
    int pings = 0;
    QByteArray text;
    qsizetype at = 0;
    const auto readFrames = [&] {
        for (;;) {
            if (received.size() - at < 2)
                return true;
            const auto first = quint8(received.at(at));
            const auto second = quint8(received.at(at + 1));
            if (second & 0x80)
                return false; // the server never masks
            qsizetype header = 2;
            quint64 length = second & 0x7f;
            if (length == 126) {
                header = 4;
                if (received.size() - at < header)
                    return true;
                length = (quint8(received.at(at + 2)) << 8) | quint8(received.at(at + 3));
            } else if (length == 127) {
                header = 10;
                if (received.size() - at < header)
                    return true;
                length = 0;
                for (int b = 0; b < 8; ++b)
                    length = (length << 8) | quint8(received.at(at + 2 + b));
            }
            if (quint64(received.size() - at - header) < length)
                return true;
            const QByteArray payload = received.mid(at + header, qsizetype(length));
            at += header + qsizetype(length);
            const int opcode = first & 0x0f;
            if (opcode == 0x9) {
                if (!(first & 0x80) || length != 0)
                    return false;
                ++pings;
                continue;
            }
            if (opcode != 0x1 && opcode != 0x0)
                return false;
            if ((opcode == 0x1) != text.isNull())
                return false; // a text frame inside a message, or a continuation outside one
            text = text.isNull() ? payload : text + payload;
            if (first & 0x80) {
                texts << QString::fromUtf8(text);
                text = QByteArray();
            }
        }
    };
    bool wellFramed = true;
    ASSERT_TRUE(waitFor([&] {
        wellFramed = wellFramed && readFrames();
        return !wellFramed || texts.size() >= sent.size();
    }));
    EXPECT_TRUE(wellFramed) << "a frame broken at byte " << at << " of " << received.size();
    EXPECT_EQ(texts, sent);
    EXPECT_GT(pings, 0);
}

} // namespace
