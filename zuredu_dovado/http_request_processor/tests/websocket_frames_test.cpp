#include "web_socket/web_socket_frames.h"

#include "test_timing.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace http_request_processor_impl;

namespace {

QByteArray header(std::initializer_list<int> bytes)
{
    QByteArray result;
    for (int byte : bytes)
        result.append(char(byte));
    return result;
}

TEST(WebSocketFramesTest, TheLengthTakesTheFormItsSizeNeeds)
{
    struct Case {
        qsizetype size;
        QByteArray header;
    };
    const Case cases[] = {
        {0, header({0x81, 0})},
        {125, header({0x81, 125})},
        {126, header({0x81, 126, 0, 126})},
        {65535, header({0x81, 126, 0xff, 0xff})},
        {65536, header({0x81, 127, 0, 0, 0, 0, 0, 1, 0, 0})},
    };
    for (const Case &c : cases) {
        const QString text(c.size, QLatin1Char('x'));
        const QByteArray frames = webSocketTextFrames(text);
        EXPECT_EQ(frames, c.header + text.toLatin1()) << "size " << c.size;
    }
}

TEST(WebSocketFramesTest, ALongMessageGoesInContinuationFramesOfUtf8)
{
    // "ä" is two bytes: the frames cut by bytes, not characters, as the protocol allows inside a message.
    const QByteArray frames = webSocketTextFrames(QStringLiteral("abcd\u00e4fgh"), 4);
    const QByteArray expected = header({0x01, 4}) + "abcd" + header({0x00, 4}) + "\xc3\xa4" "fg"
            + header({0x80, 1}) + "h";
    EXPECT_EQ(frames, expected);
    // A size that divides the message leaves no empty frame behind.
    EXPECT_EQ(webSocketTextFrames(QStringLiteral("abcdefgh"), 4),
              header({0x01, 4}) + "abcd" + header({0x80, 4}) + "efgh");
}

// The queue of a stream writes each frame whole: the end of every frame of a message is found from its head, in
// each of the length's forms, and a head cut short ends at the end of the bytes.
TEST(WebSocketFramesTest, EachFrameEndsWhereItsHeadSays)
{
    const QByteArray frames = webSocketTextFrames(QString(70000, QLatin1Char('x')) + "abcd" + QString(200, u'y'), 65536);
    // 65,536 bytes (the 8-byte form), then 4,668 (the 2-byte form).
    const qsizetype first = 10 + 65536;
    EXPECT_EQ(webSocketFrameEnd(frames, 0), first);
    EXPECT_EQ(webSocketFrameEnd(frames, first), frames.size());
    const QByteArray small = webSocketTextFrames(QStringLiteral("abcdefgh"), 4);
    EXPECT_EQ(webSocketFrameEnd(small, 0), 6);
    EXPECT_EQ(webSocketFrameEnd(small, 6), 12);
    for (const qsizetype cut : {1, 3, 9}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(webSocketFrameEnd(frames.left(cut), 0), cut);
    }
    EXPECT_EQ(webSocketFrameEnd(frames.left(first - 1), 0), first - 1);
}

// A real client reads the frames, written as they are to the connection an upgraded server socket came from, as the
// messages they carry, between the socket's own messages.
TEST(WebSocketFramesTest, AClientReadsTheFramesAsTheirMessages)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    QWebSocketServer upgrader(QStringLiteral("frames"), QWebSocketServer::NonSecureMode);
    QPointer<QTcpSocket> stream;
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        stream = listener.nextPendingConnection();
        upgrader.handleConnection(stream);
    });
    QWebSocket client;
    QStringList received;
    QObject::connect(&client, &QWebSocket::textMessageReceived, &client,
                     [&](const QString &message) { received.append(message); });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(listener.serverPort())));
    QWebSocket *serverSide = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (serverSide = upgrader.nextPendingConnection()) != nullptr; },
                                waitCeilingMs(5000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; },
                                waitCeilingMs(5000)));
    ASSERT_FALSE(stream.isNull());

    const QString longText = QString(70000, QChar(0x00e4)) + QStringLiteral("end");
    stream->write(webSocketTextFrames(QStringLiteral("first")));
    serverSide->sendTextMessage(QStringLiteral("between"));
    stream->write(webSocketTextFrames(longText, 4096));
    stream->write(webSocketTextFrames(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 4; }, waitCeilingMs(5000)));
    EXPECT_EQ(received, QStringList({QStringLiteral("first"), QStringLiteral("between"), longText, QString()}));
    delete serverSide;
}

} // namespace
