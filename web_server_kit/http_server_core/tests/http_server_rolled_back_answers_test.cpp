#include "http_server_fixture.h"

#include "commit_gate.h"
#include "http_request_context.h"
#include "http_response.h"
#include "test_timing.h"

#include <QTcpSocket>
#include <QTest>

namespace {

using HttpServerRolledBackAnswersTest = HttpServerFixture;

// What the server answers to one request on a connection of its own that the answer closes.
QByteArray answerTo(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; },
                                waitCeilingMs(30000)));
    socket.write(request);
    QByteArray received;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        waitCeilingMs(30000)));
    return received + socket.readAll();
}

// An answer made while the application's writes are open waits for them; when they are rolled back, a success,
// whatever the method, may report a change that did not happen or carry rows that never existed: it goes out as
// the bare failure, without the headers of the body it had (a download must not save the failure as its file).
// Refusals, and everything answered once the writes are committed, go out as they are.
TEST_F(HttpServerRolledBackAnswersTest, ASuccessAnsweredInWritesThatAreRolledBackGoesOutAsAFailure)
{
    makeFile(QStringLiteral("report.bin"), 1000);
    struct Case {
        const char *request;
        bool rollBack;
        QByteArray statusLine;
        QByteArray body;
    };
    const Case cases[] = {
        {"GET /files/report.bin", true, "HTTP/1.1 503 ", ""},
        {"GET /hello", true, "HTTP/1.1 503 ", ""},
        {"POST /echo", true, "HTTP/1.1 503 ", ""},
        {"GET /files/missing", true, "HTTP/1.1 404 ", ""},
        {"GET /hello", false, "HTTP/1.1 200 ", "hello /hello"},
        {"GET /files/report.bin", false, "HTTP/1.1 200 ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.request) + (c.rollBack ? ", rolled back" : ", committed"));
        m_handler = [this, &c](HttpRequestContext *ctx) {
            CommitGate::hold({});
            answer(ctx);
            ctx->response()->headers().setHeader(QStringLiteral("Content-Disposition"),
                                                 QStringLiteral("attachment; filename=\"report.bin\""));
            ctx->response()->headers().setHeader(QStringLiteral("Cache-Control"), QStringLiteral("max-age=86400"));
            if (c.rollBack)
                CommitGate::rollBack();
            else
                CommitGate::release();
        };
        const QByteArray received = answerTo(
            port(), QByteArray(c.request) + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(received.startsWith(c.statusLine)) << received.left(400).constData();
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        ASSERT_GE(headEnd, 0);
        const QByteArray head = received.left(headEnd).toLower();
        const QByteArray body = received.mid(headEnd + 4);
        if (QByteArray(c.request).contains("report.bin")) {
            EXPECT_EQ(head.contains("etag:"), !c.rollBack) << head.constData();
            EXPECT_EQ(head.contains("content-disposition:"), !c.rollBack) << head.constData();
            EXPECT_EQ(head.contains("cache-control:"), !c.rollBack) << head.constData();
            EXPECT_EQ(body.size(), c.rollBack ? 0 : 1000);
        } else {
            EXPECT_EQ(body, c.body);
        }
    }
}

} // namespace
