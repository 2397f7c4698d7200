#include "http_server_fixture.h"

#include "http_request.h"
#include "http_request_body.h"
#include "http_request_context.h"
#include "http_response.h"
#include "impl/http_request_raw_body.h"
#include "log_capture.h"
#include "test_timing.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace http_server_core_impl;

namespace {

// Both kinds of connection the listener hands over.
class HttpServerTest : public HttpServerFixture, public testing::WithParamInterface<bool>
{
protected:
    bool tls() const { return GetParam(); }
    QString mode() const { return tls() ? "tls" : "plain"; }
};

// The ceiling of every wait for something that normally takes milliseconds.
int waitMsec()
{
    return waitCeilingMs(30000);
}

QList<QByteArray> lines(const QByteArray &text)
{
    return text.trimmed().split('\n');
}

} // namespace

TEST_P(HttpServerTest, KeepAliveServesSeveralUrlsOnOneConnection)
{
    const ProcessResult result = curl({"-D", "-", url(tls(), "/hello/1"), url(tls(), "/hello/2"), url(tls(), "/hello/3")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("hello /hello/1")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("hello /hello/3"));
    EXPECT_EQ(result.out.count("Connection: keep-alive"), 3);
    EXPECT_EQ(m_connectionCount, 1);
}

TEST_P(HttpServerTest, Http10ClosesUnlessAskedToKeepAlive)
{
    // The second connection would resume the first one's TLS session, which the listener refuses with an
    // internal-error alert; every connection here makes a full handshake.
    const QStringList http10{"--http1.0", "--no-sessionid"};
    ProcessResult result = curl(http10 + QStringList{"-D", "-", url(tls(), "/hello/1"), url(tls(), "/hello/2")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out.count("Connection: close"), 2) << result.out.toStdString();
    EXPECT_EQ(m_connectionCount, 2);

    result = curl(http10 + QStringList{"-H", "Connection: keep-alive", "-D", "-", url(tls(), "/hello/3"),
                                       url(tls(), "/hello/4")});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.count("Connection: keep-alive"), 2) << result.out.toStdString();
    EXPECT_EQ(m_connectionCount, 3);
}

TEST_P(HttpServerTest, ServesFilesWholeAndAsRanges)
{
    const QByteArray content = makeFile("big.bin", 1024 * 1024 + 17);
    const struct {
        QStringList arguments;
        QByteArray status;
        QByteArray expected;
    } cases[] = {
        {{}, "HTTP/1.1 200", content},
        {{"-r", "100-"}, "HTTP/1.1 206", content.mid(100)},
        {{"-r", "100-199"}, "HTTP/1.1 206", content.mid(100, 100)},
        {{"-r", QString("%1-99999999").arg(content.size() - 1000)}, "HTTP/1.1 206", content.right(1000)},
        {{"-r", QString("%1-").arg(content.size() - 1)}, "HTTP/1.1 206", content.right(1)},
        {{"-r", QString("%1-").arg(content.size())}, "HTTP/1.1 416", ""},
        {{"-r", "-500"}, "HTTP/1.1 200", content},
        {{"-r", "5-1"}, "HTTP/1.1 200", content},
        {{"-H", "Range: bytes=100-", "-H", "If-Range: \"other\""}, "HTTP/1.1 200", content},
        {{"-H", "Range: bytes=100-", "-H", "If-Range: Wed, 21 Oct 2015 07:28:00 GMT"}, "HTTP/1.1 200", content},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QString body = filePath("out");
        const ProcessResult result = curl(c.arguments + QStringList{"-D", "-", "-o", body, url(tls(), "/files/big.bin")});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.startsWith(c.status)) << result.out.toStdString();
        QFile file(body);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == c.expected);
        EXPECT_TRUE(result.out.contains("Content-Length: " + QByteArray::number(c.expected.size()) + "\r\n"));
        if (c.status.endsWith("206")) {
            EXPECT_TRUE(result.out.contains("Content-Range: bytes "));
        }
    }

    // The range the entity tag guards is honoured.
    const ProcessResult head = curl({"-I", url(tls(), "/files/big.bin")});
    const qsizetype at = head.out.indexOf("ETag: ");
    ASSERT_GE(at, 0);
    const QByteArray etag = head.out.mid(at + 6, 40);
    const ProcessResult guarded =
        curl({"-D", "-", "-o", filePath("out"), "-H", "Range: bytes=7-9", "-H", "If-Range: " + etag, url(tls(), "/files/big.bin")});
    EXPECT_TRUE(guarded.out.contains("Content-Range: bytes 7-9/" + QByteArray::number(content.size())))
        << guarded.out.toStdString();
}

TEST_P(HttpServerTest, HeadGetsTheHeadOnlyWithTheBodysLength)
{
    makeFile("f.bin", 100000);
    const ProcessResult result = curl({"-I", url(tls(), "/files/f.bin"), url(tls(), "/hello/next")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("Content-Length: 100000\r\n")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("Content-Length: 17\r\n"));
    EXPECT_EQ(m_connectionCount, 1);
}

TEST_P(HttpServerTest, MultipartUploadsOfLargeFiles)
{
    const QByteArray first = makeFile("first.bin", 5 * 1024 * 1024 + 3);
    QByteArray tricky = "line\r\n--\r\n--X\r\n" + QByteArray(600000, '-') + "\r\n";
    QFile trickyFile(filePath("tricky.bin"));
    ASSERT_TRUE(trickyFile.open(QIODevice::WriteOnly));
    trickyFile.write(tricky);
    trickyFile.close();
    const ProcessResult result =
        curl({"-H", "Expect:", "-F", "a=@" + filePath("first.bin"), "-F", "b=@" + filePath("tricky.bin") + ";filename=\"x;y=z.bin\"",
              "-F", "c=plain", url(tls(), "/upload"), url(tls(), "/hello/after")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QList<QByteArray> got = lines(result.out);
    ASSERT_EQ(got.size(), 4) << result.out.toStdString();
    auto sha = [](const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(); };
    EXPECT_EQ(got.at(0), "a first.bin " + QByteArray::number(first.size()) + ' ' + sha(first));
    EXPECT_EQ(got.at(1), "b x;y=z.bin " + QByteArray::number(tricky.size()) + ' ' + sha(tricky));
    EXPECT_TRUE(got.at(2).startsWith("c  5 ")) << got.at(2).toStdString();
    EXPECT_EQ(got.at(3), "hello /hello/after");
    EXPECT_EQ(m_connectionCount, 1);
}

TEST_P(HttpServerTest, PipelinedRequestsAreAnsweredInOrder)
{
    const ProcessResult result = peer({mode(), "pipelined"});
    // The request after "Connection: close" is not answered.
    const QList<QByteArray> got = lines(result.out);
    ASSERT_EQ(got.size(), 5) << result.out.toStdString() << result.err.toStdString();
    EXPECT_EQ(got.first(4), (QList<QByteArray>{"200 keep-alive 13 /later?ms=300", "200 keep-alive 14 hello /hello/2",
                                               "200 keep-alive 5 fifth", "200 close 14 hello /hello/4"}))
        << result.out.toStdString();
    EXPECT_TRUE(got.at(4).startsWith("closed"));
}

TEST_P(HttpServerTest, MalformedHeadsAreAnsweredAndClosed)
{
    const struct {
        const char *scenario;
        const char *status;
    } cases[] = {
        {"bare_lf", "400"},
        {"huge_header", "431"},
        {"many_headers", "431"},
        {"huge_request_line", "400"},
        {"two_spaces", "400"},
        {"header_without_colon", "400"},
        {"json_without_length", "411"},
        {"chunked", "501"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        const ProcessResult result = peer({mode(), c.scenario});
        const QList<QByteArray> got = lines(result.out);
        ASSERT_EQ(got.size(), 2) << result.out.toStdString() << result.err.toStdString();
        EXPECT_TRUE(got.at(0).startsWith(QByteArray(c.status) + " close 0")) << got.at(0).toStdString();
        EXPECT_TRUE(got.at(1).startsWith("closed"));
    }
}

TEST_P(HttpServerTest, BodiesAreFramedByTheirLengthWhateverTheMethod)
{
    // Short, so that the peer sees the close soon; stretched, so that it never comes between pipelined requests.
    m_server->setKeepAliveIdleTimeout(waitCeilingMs(200));
    ProcessResult result = peer({mode(), "get_with_body"});
    EXPECT_EQ(lines(result.out).value(0), "200 keep-alive 14 hello /hello/a") << result.out.toStdString();
    EXPECT_EQ(lines(result.out).value(1), "200 keep-alive 14 hello /hello/c");
    result = peer({mode(), "no_length_no_type"});
    EXPECT_EQ(lines(result.out).value(0), "200 keep-alive 0 ");
}

TEST_P(HttpServerTest, TimeOutsCloseSlowAndIdleClients)
{
    // Stretched like the waits: a complete request must always beat them, however slow the machine.
    m_server->setRequestHeadTimeout(waitCeilingMs(300));
    m_server->setBodyProgressTimeout(waitCeilingMs(300));
    m_server->setKeepAliveIdleTimeout(waitCeilingMs(300));
    for (const char *scenario : {"stall_head", "short_body"}) {
        SCOPED_TRACE(scenario);
        const ProcessResult result = peer({mode(), scenario});
        EXPECT_TRUE(result.out.startsWith("closed")) << result.out.toStdString() << result.err.toStdString();
    }
    const ProcessResult idle = peer({mode(), "idle"});
    EXPECT_EQ(lines(idle.out).value(0), "200 keep-alive 14 hello /hello/1");
    EXPECT_TRUE(lines(idle.out).value(1).startsWith("closed")) << idle.out.toStdString();
}

TEST_P(HttpServerTest, RefusedHeadsAreAnsweredWithoutReadingTheBody)
{
    QPointer<HttpRequest> refused;
    m_server->headFilter = [&refused](HttpRequest *request, HttpResponseStatusCode *status) {
        if (request->path() != "/refuse")
            return true;
        refused = request;
        *status = 403;
        return false;
    };
    int announced = 0;
    m_handler = [this, &announced](HttpRequestContext *ctx) {
        ++announced;
        answer(ctx);
    };
    const ProcessResult result = peer({mode(), "refused"});
    EXPECT_EQ(lines(result.out).value(0), "200 keep-alive 14 hello /hello/1");
    EXPECT_EQ(lines(result.out).value(1), "403 close 0 ") << result.out.toStdString();
    EXPECT_TRUE(lines(result.out).value(2).startsWith("closed"));
    EXPECT_EQ(announced, 1);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, HttpServerTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Tls" : "Plain"; });

class HttpServerSocketTest : public HttpServerFixture
{
protected:
    std::unique_ptr<QTcpSocket> connectPlain(const QByteArray &firstBytes)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost("127.0.0.1", port());
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }, waitMsec()));
        socket->write(firstBytes);
        return socket;
    }
    // What the server answers to request on a connection of its own, read until it ends with lastBytes or the
    // connection closes.
    QByteArray answerTo(const QByteArray &request, const QByteArray &lastBytes)
    {
        auto socket = connectPlain(request);
        QByteArray received;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                received += socket->readAll();
                return received.endsWith(lastBytes) || socket->state() == QAbstractSocket::UnconnectedState;
            },
            waitMsec()));
        return received + socket->readAll();
    }
};

TEST_F(HttpServerSocketTest, AnnouncedLengthReservesNothing)
{
    // The held bodies' account lets the length in; the memory comes as the bytes do.
    ByteBudget &heldBodies = HttpServer::heldBodies();
    const qint64 ownerLimitBefore = heldBodies.ownerLimit();
    const qint64 limitBefore = heldBodies.limit();
    const auto restore = qScopeGuard([&] {
        heldBodies.setOwnerLimit(ownerLimitBefore);
        heldBodies.setLimit(limitBefore);
    });
    heldBodies.setOwnerLimit(400000000);
    heldBodies.setLimit(400000000);
    QPointer<HttpRequest> request;
    m_server->headFilter = [&request](HttpRequest *r, HttpResponseStatusCode *) {
        request = r;
        return true;
    };
    auto socket = connectPlain("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 200000000\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return request && request->body(); }, waitMsec()));
    auto *body = qobject_cast<HttpRequestRawBody *>(request->body());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->expectedSize(), 200000000);
    EXPECT_LT(body->capacity(), 4096);
    socket->write(QByteArray(100000, 'x'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->missingSize() == 200000000 - 100000; }, waitMsec()));
    EXPECT_LT(body->capacity(), 1024 * 1024);
    EXPECT_FALSE(body->isComplete());
}

TEST_F(HttpServerSocketTest, BodiesOverTheLimitAreRefused)
{
    m_server->setMaxRequestBodySize(1000);
    auto socket = connectPlain("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1001\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; }, waitMsec()));
    EXPECT_TRUE(socket->readAll().startsWith("HTTP/1.1 413 "));
}

// A body held in memory is claimed whole, on its declared length, in its owner's share (as the head's verdict names
// him) and in the whole: one that does not fit is answered 503 with Retry-After before a byte of it is read, one
// larger than any share 413; the claim is given back when the request goes, whether it was answered or its client
// left, and another owner's body is read meanwhile.
TEST_F(HttpServerSocketTest, HeldBodiesAreBoundedByOwnerAndInAll)
{
    ByteBudget &heldBodies = HttpServer::heldBodies();
    const qint64 ownerLimitBefore = heldBodies.ownerLimit();
    const qint64 limitBefore = heldBodies.limit();
    const auto restore = qScopeGuard([&] {
        heldBodies.setOwnerLimit(ownerLimitBefore);
        heldBodies.setLimit(limitBefore);
    });
    const qint64 heldBefore = heldBodies.held();
    heldBodies.setOwnerLimit(1000);
    heldBodies.setLimit(heldBefore + 2500);
    m_server->headCheck = [](HttpRequest *request, HttpServer::HeadVerdictCallback decide) {
        decide(HttpRequestHeadVerdict::accept(-1, request->headers().header(QStringLiteral("X-Owner")).toLatin1()));
    };
    const auto post = [](const char *owner, int length, const QByteArray &body) {
        return "POST /echo HTTP/1.1\r\nHost: x\r\nX-Owner: " + QByteArray(owner)
               + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n" + body;
    };
    const auto held = [&] { return heldBodies.held() - heldBefore; };

    // Held short of their ends: 600 of u1's share, and 900 of u2's.
    auto u1 = connectPlain(post("u1", 600, QByteArray(100, 'a')));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held() == 600; }, waitMsec()));
    auto u2 = connectPlain(post("u2", 900, QByteArray(100, 'b')));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held() == 1500; }, waitMsec()));

    const QByteArray past = answerTo(post("u1", 401, QByteArray(401, 'c')), "\r\n\r\n");
    EXPECT_TRUE(past.startsWith("HTTP/1.1 503 ")) << past.toStdString();
    EXPECT_TRUE(past.contains("\r\nRetry-After: 5\r\n")) << past.toStdString();
    const QByteArray never = answerTo(post("u3", 1001, QByteArray()), "\r\n\r\n");
    EXPECT_TRUE(never.startsWith("HTTP/1.1 413 ")) << never.toStdString();
    EXPECT_EQ(held(), 1500);

    // Within u1's share, and another owner's, read and answered; their claims go with their requests.
    EXPECT_TRUE(answerTo(post("u1", 400, QByteArray(400, 'd')), QByteArray(400, 'd')).startsWith("HTTP/1.1 200 "));
    EXPECT_TRUE(answerTo(post("u3", 1000, QByteArray(1000, 'e')), QByteArray(1000, 'e')).startsWith("HTTP/1.1 200 "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held() == 1500; }, waitMsec()));

    // The whole: 1,000 left, though u3's share is whole.
    auto u3 = connectPlain(post("u3", 1000, QByteArray()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held() == 2500; }, waitMsec()));
    const QByteArray full = answerTo(post("u4", 1, "f"), "\r\n\r\n");
    EXPECT_TRUE(full.startsWith("HTTP/1.1 503 ")) << full.toStdString();

    // A client that leaves gives its claim back.
    u1->abort();
    u2->abort();
    u3->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held() == 0; }, waitMsec())) << held();
    EXPECT_EQ(heldBodies.heldBy("u1"), 0);
    EXPECT_TRUE(answerTo(post("u4", 1, "f"), "f").startsWith("HTTP/1.1 200 "));
}

TEST_F(HttpServerSocketTest, ConnectionsPerPeerAreLimited)
{
    m_server->setMaxConnectionsPerPeer(2);
    const QByteArray request = "GET /never HTTP/1.1\r\nHost: x\r\n\r\n";
    auto first = connectPlain(request);
    auto second = connectPlain(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->openConnectionCount() == 2; }, waitMsec()));
    auto third = connectPlain(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return third->state() == QAbstractSocket::UnconnectedState; }, waitMsec()));
    EXPECT_EQ(first->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(m_server->openConnectionCount(), 2);

    // A closed connection frees its place.
    first->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->openConnectionCount() == 1; }, waitMsec()));
    auto fourth = connectPlain(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->openConnectionCount() == 2; }, waitMsec()));
}

TEST_F(HttpServerSocketTest, ABodyArrivingInPiecesIsAnnouncedOnce)
{
    QPointer<HttpRequest> request;
    m_server->headFilter = [&request](HttpRequest *r, HttpResponseStatusCode *) {
        request = r;
        return true;
    };
    int announced = 0;
    m_handler = [this, &announced](HttpRequestContext *ctx) {
        ++announced;
        answer(ctx);
    };
    // Each piece is seen by the server before the next is sent.
    const auto missing = [&] {
        const auto *body = request ? qobject_cast<HttpRequestRawBody *>(request->body()) : nullptr;
        return body != nullptr ? body->missingSize() : -1;
    };
    auto socket = connectPlain("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 6\r\n\r\nab");
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing() == 4; }, waitMsec()));
    socket->write("cd");
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing() == 2; }, waitMsec()));
    EXPECT_EQ(announced, 0);
    socket->write("ef");
    QByteArray received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += socket->readAll();
            return received.endsWith("abcdef");
        },
        waitMsec()));
    EXPECT_EQ(announced, 1);
}

// While the head check has not answered, the connection reads nothing of the body; an accepted body is then read
// whole, a refused one never, and the refusal carries what the check wrote.
TEST_F(HttpServerSocketTest, TheBodyWaitsForALateVerdictOnItsHead)
{
    const struct {
        const char *label;
        bool accept;
        QByteArray expected;
    } cases[] = {
        {"accepted", true, "HTTP/1.1 200 "},
        {"refused", false, "HTTP/1.1 401 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QPointer<HttpRequest> checked;
        HttpServer::HeadVerdictCallback decide;
        m_server->headCheck = [&](HttpRequest *request, HttpServer::HeadVerdictCallback verdict) {
            checked = request;
            decide = std::move(verdict);
        };
        constexpr qsizetype kBodySize = 4 << 20;
        auto socket = connectPlain("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: "
                                   + QByteArray::number(kBodySize) + "\r\n\r\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return checked && decide; }, waitMsec()));
        socket->write(QByteArray(kBodySize, 'b'));
        // The client gets some of the body into the system's buffers, which the server leaves there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket->bytesToWrite() < kBodySize - 65536; }, waitMsec()));
        EXPECT_EQ(checked->body(), nullptr);
        EXPECT_LE(checked->tcpSocket()->bytesAvailable(), 4096);

        if (c.accept) {
            decide(HttpRequestHeadVerdict::accept());
        } else {
            decide(HttpRequestHeadVerdict::refuse(401, [](HttpResponse *response) {
                response->headers().setHeader(QStringLiteral("WWW-Authenticate"), QStringLiteral("Basic"));
                response->send(QByteArrayLiteral("who?"));
            }));
        }
        QByteArray received;
        const auto answered = [&] {
            received += socket->readAll();
            return c.accept ? received.endsWith(QByteArray(1000, 'b')) && received.size() > kBodySize
                            : socket->state() == QAbstractSocket::UnconnectedState;
        };
        ASSERT_TRUE(QTest::qWaitFor(answered, waitMsec()));
        EXPECT_TRUE(received.startsWith(c.expected)) << received.left(200).toStdString();
        if (!c.accept) {
            EXPECT_TRUE(received.contains("\r\nConnection: close\r\n"));
            EXPECT_TRUE(received.contains("\r\nWWW-Authenticate: Basic\r\n"));
            EXPECT_TRUE(received.endsWith("\r\n\r\nwho?")) << received.right(200).toStdString();
        }
    }
}

// A verdict that comes after its client went away changes nothing.
TEST_F(HttpServerSocketTest, AVerdictAfterTheClientLeftIsIgnored)
{
    HttpServer::HeadVerdictCallback decide;
    m_server->headCheck = [&](HttpRequest *, HttpServer::HeadVerdictCallback verdict) { decide = std::move(verdict); };
    auto socket = connectPlain("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(decide); }, waitMsec()));
    socket->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->openConnectionCount() == 0; }, waitMsec()));
    decide(HttpRequestHeadVerdict::accept());
}

// An answer made after the client has left (a page built on the pool, say) may come in the turn between the end
// of the connection's socket and the end of its handler: it is dropped, and the server goes on serving.
TEST_F(HttpServerSocketTest, AnAnswerAfterTheClientLeftIsDropped)
{
    QPointer<HttpRequestContext> waiting;
    m_handler = [&](HttpRequestContext *ctx) {
        waiting = ctx;
        // Queued behind the socket's own deletion, which its end asks for first, and ahead of the handler's, which
        // the socket's deletion asks for.
        QObject::connect(ctx->request()->tcpSocket(), &QAbstractSocket::disconnected, ctx, [&waiting] {
            QMetaObject::invokeMethod(
                waiting.data(),
                [&waiting] {
                    if (waiting)
                        waiting->response()->send(QByteArrayLiteral("too late"));
                },
                Qt::QueuedConnection);
        });
    };
    auto socket = connectPlain("GET /late HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !waiting.isNull(); }, waitMsec()));
    socket->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->openConnectionCount() == 0 && waiting.isNull(); }, waitMsec()));

    m_handler = [this](HttpRequestContext *ctx) { answer(ctx); };
    EXPECT_TRUE(answerTo("GET /hello HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "hello /hello")
                    .startsWith("HTTP/1.1 200 "));
}

// A body must keep up the floor rate once its grace is over: one that trickles is answered 408 and closed, one
// that came quickly keeps the time it earned, and a multipart body counts the same way.
TEST_F(HttpServerSocketTest, ABodyBelowTheFloorRateIsAnswered408)
{
    m_server->setBodyRateGrace(300);
    m_server->setMinBodyBytesPerSecond(10000);
    const struct {
        const char *label;
        QByteArray request;
        QByteArray expected;
    } cases[] = {
        {"trickling", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\nabc", "HTTP/1.1 408 "},
        {"multipart, trickling",
         "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
         "Content-Length: 100000\r\n\r\n--b\r\n",
         "HTTP/1.1 408 "},
        {"whole at once",
         "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" + QByteArray(100000, 'q'),
         "HTTP/1.1 200 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray received = answerTo(c.request, QByteArray(100, 'q'));
        EXPECT_TRUE(received.startsWith(c.expected)) << received.left(200).toStdString();
        if (c.expected.contains("408")) {
            EXPECT_TRUE(received.contains("\r\nConnection: close\r\n"));
        }
    }
}

// A multipart body over the limit of parts is answered, not just cut off.
TEST_F(HttpServerSocketTest, AMultipartBodyOverThePartLimitIsAnswered413)
{
    m_server->setMaxMultipartParts(2);
    QByteArray parts;
    for (int i = 0; i < 3; ++i)
        parts += "--b\r\nContent-Disposition: form-data; name=\"p\"\r\n\r\nx\r\n";
    parts += "--b--\r\n";
    auto socket = connectPlain("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                               "Content-Length: "
                               + QByteArray::number(parts.size()) + "\r\n\r\n" + parts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; }, waitMsec()));
    const QByteArray received = socket->readAll();
    EXPECT_TRUE(received.startsWith("HTTP/1.1 413 ")) << received.toStdString();
    EXPECT_TRUE(received.contains("\r\nConnection: close\r\n"));
}

// A head's verdict may allow its request less body than the server takes: a longer declared length is answered 413
// on the head, and a body within it is read as ever.
TEST_F(HttpServerSocketTest, AHeadVerdictLowersTheBodyLimit)
{
    m_server->headCheck = [](HttpRequest *, HttpServer::HeadVerdictCallback decide) {
        decide(HttpRequestHeadVerdict::accept(10));
    };
    const struct {
        const char *label;
        QByteArray request;
        QByteArray expected;
    } cases[] = {
        {"at the limit", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n0123456789", "HTTP/1.1 200 "},
        {"over it", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n\r\n", "HTTP/1.1 413 "},
        {"multipart over it",
         "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
         "Content-Length: 11\r\n\r\n",
         "HTTP/1.1 413 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray received = answerTo(c.request, "0123456789");
        EXPECT_TRUE(received.startsWith(c.expected)) << received.left(200).toStdString();
    }
}

// A client that pipelines requests gets them taken only so far ahead of their answers: no more than the limit of
// requests at a time, and none while the answers queued for it pass the mark. Every answer still comes, in order.
TEST_F(HttpServerSocketTest, PipelinedRequestsAreTakenOnlySoFarAheadOfTheirAnswers)
{
    constexpr int kRequests = 10;
    const struct {
        const char *label;
        int maxAhead;
        qint64 answerSize;
        // Requests announced whose answers' contexts are not yet gone: the ones taken ahead, and one or two
        // written already whose contexts are deleted on a later turn.
        int mostInFlight;
    } cases[] = {
        // Answered later, one at a time: only the limit is read ahead.
        {"small answers, three ahead", 3, 10, 4},
        // Answered at once, each past the mark: the next request waits until the one before has mostly gone.
        {"large answers", 16, 256 << 10, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        m_server->setMaxRequestsAhead(c.maxAhead);
        m_server->setAnswerBacklogPauseBytes(64 << 10);
        m_server->setAnswerBacklogResumeBytes(32 << 10);
        const bool later = c.answerSize < 1000;
        QList<QPointer<HttpRequestContext>> waiting;
        int announced = 0;
        int finished = 0;
        int mostInFlight = 0;
        m_handler = [&](HttpRequestContext *ctx) {
            ++announced;
            QObject::connect(ctx, &QObject::destroyed, [&finished] { ++finished; });
            mostInFlight = qMax(mostInFlight, announced - finished);
            const QByteArray body = ctx->request()->path().toLatin1().leftJustified(c.answerSize, '.');
            if (later) {
                waiting.append(ctx);
                QTimer::singleShot(1, ctx, [&waiting, body] {
                    if (HttpRequestContext *next = waiting.isEmpty() ? nullptr : waiting.takeFirst().data())
                        next->response()->send(body);
                });
            } else {
                ctx->response()->send(body);
            }
        };
        QByteArray requests;
        for (int i = 0; i < kRequests; ++i)
            requests += "GET /" + QByteArray::number(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
        auto socket = connectPlain(requests);
        QByteArray received;
        const QByteArray lastBodyStart = "\r\n\r\n/" + QByteArray::number(kRequests - 1) + ".";
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                received += socket->readAll();
                const qsizetype last = received.lastIndexOf(lastBodyStart);
                return last >= 0 && received.size() - last - 4 >= c.answerSize && finished == kRequests;
            },
            waitMsec()))
            << "announced " << announced << ", finished " << finished << ", received " << received.size() << " bytes, "
            << received.count("HTTP/1.1 200 ") << " answers";
        for (int i = 0; i < kRequests; ++i) {
            const qsizetype at = received.indexOf("\r\n\r\n/" + QByteArray::number(i) + ".");
            EXPECT_GE(at, 0) << i;
            EXPECT_EQ(received.indexOf("HTTP/1.1 200 ", at), i + 1 < kRequests ? at + 4 + c.answerSize : -1);
        }
        EXPECT_EQ(announced, kRequests);
        EXPECT_LE(mostInFlight, c.mostInFlight);
    }
}
