/*
 * Runs a kit server inside the test process and lets outside client programs talk to it over real
 * sockets. A suite makes one certificate; each test gets its own server and listener, joined in
 * one chain: the listener hands a socket to the server, the server emits httpRequest, and
 * m_handler answers, by default with the routes of answer(). Server and test share a thread, so
 * run() waits for a client by turning the event loop; a blocking wait would keep the server from
 * answering it.
 */
#include "http_server_fixture.h"

#include "http_multipart_part_device.h"
#include "http_request.h"
#include "http_request_body.h"
#include "http_request_context.h"
#include "http_response.h"
#include "openssl_tool.h"
#include "ssl_certificate_factory.h"
#include "tcp_listener.h"
#include "test_timing.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

OpensslTool *HttpServerFixture::s_tool = nullptr;
SslCertificate *HttpServerFixture::s_certificate = nullptr;

void HttpServerFixture::SetUpTestSuite()
{
    s_tool = new OpensslTool;
    ASSERT_TRUE(s_tool->makeSelfSigned("server", "ec:P-256"));
    s_certificate = new SslCertificate(
        SslCertificateFactory::createFromFile(s_tool->path("server.pem"), s_tool->path("server.key"), "", nullptr));
    ASSERT_FALSE(s_certificate->isNull());
}

void HttpServerFixture::TearDownTestSuite()
{
    delete s_certificate;
    delete s_tool;
    s_certificate = nullptr;
    s_tool = nullptr;
}

void HttpServerFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_server = std::make_unique<TestHttpServer>();
    // Port 0 lets the system choose a free port, which port() then reads back.
    m_listener = new TcpListener(HostPort("127.0.0.1", 0), s_certificate->certificate(), s_certificate->privateKey(),
                                 nullptr);
    ASSERT_TRUE(m_listener->isListening());
    QObject::connect(m_listener, &TcpListener::newHttpConnection, m_server.get(), [this](QTcpSocket *socket) {
        ++m_connectionCount;
        m_server->handleIncomingConnection(socket);
    });
    m_handler = [this](HttpRequestContext *ctx) { answer(ctx); };
    // m_handler is looked up at each request, not copied here, so a test may replace it after
    // SetUp.
    QObject::connect(m_server.get(), &HttpServer::httpRequest, m_server.get(),
                     [this](HttpRequestContext *ctx) { m_handler(ctx); });
}

// A connection left open is reported without leaving the function, so the cleanup below still
// runs.
void HttpServerFixture::TearDown()
{
    // The clients have gone; let the kit see their connections close.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_server->openConnectionCount() == 0; }, waitCeilingMs(30000)));
    // Goes first: its newHttpConnection handler uses m_server, which must not be reached once it
    // is gone.
    delete m_listener;
    m_listener = nullptr;
    m_server.reset();
    // The deferred deletions of the connections.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

quint16 HttpServerFixture::port() const
{
    return m_listener->serverPort();
}

QString HttpServerFixture::url(bool tls, const QString &path) const
{
    // path goes in last, so a "%20" within it is not mistaken for a place marker.
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls ? "https" : "http").arg(port()).arg(path);
}

QByteArray HttpServerFixture::makeFile(const QString &name, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // 7 shares no factor with 26, so the first term takes in all the letters, and i / 251 shifts
    // the pattern by one letter every 251 bytes: byte 251 is 'q', not the 'p' that the first term
    // alone gives. Bytes from a wrong offset thus tend to show.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    QFile file(filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return bytes;
}

ProcessResult HttpServerFixture::run(const QString &program, const QStringList &arguments, int timeoutMsec)
{
    ProcessResult result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(waitCeilingMs(30000))) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return result;
    }
    process.closeWriteChannel();
    const bool finished =
        QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, waitCeilingMs(timeoutMsec));
    if (!finished) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        process.kill();
        process.waitForFinished(waitCeilingMs(30000));
    }
    // -1 stands for a program that crashed or was killed, as it does for one that could not be
    // started.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

ProcessResult HttpServerFixture::curl(const QStringList &arguments)
{
    // curl's own limit ends before the wait for it, so that a request that stalls is reported by curl.
    const QString seconds = QString::number(waitCeilingMs(30000) / 1000);
    return run("curl", QStringList{"-sS", "--insecure", "--max-time", seconds} + arguments);
}

ProcessResult HttpServerFixture::peer(const QStringList &arguments)
{
    return run("/usr/bin/python3",
               QStringList{QStringLiteral(TESMAR_TEST_DATA_DIR "/http_peer.py"), QString::number(port())} + arguments);
}

void HttpServerFixture::answer(HttpRequestContext *ctx)
{
    HttpRequest *request = ctx->request();
    HttpResponse *response = ctx->response();
    const QString path = request->path();
    if (path.startsWith("/hello")) {
        response->send("hello " + path.toUtf8());
    } else if (path.startsWith("/files/")) {
        // mid(7) drops "/files/", so "/files/report.bin" opens report.bin. The file is on the heap
        // because the response still has it as its body after this function returns; until
        // setMessageBody() it must be deleted here.
        auto *file = new QFile(filePath(path.mid(7)));
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            response->send(HttpResponseStatusCode(404));
            return;
        }
        response->setContentType("application/octet-stream");
        response->setMessageBody(file);
    } else if (path == "/echo") {
        response->send(request->body()->data());
    } else if (path == "/upload") {
        QByteArray lines;
        for (int i = 0;; ++i) {
            std::unique_ptr<HttpMultipartPartDevice> part(request->body()->partDevice(i));
            if (!part)
                break;
            QHash<QString, QString> parameters;
            for (const HttpNameValuePair &pair : part->dispositionParameters())
                parameters.insert(pair.name, pair.value);
            EXPECT_TRUE(part->open(QIODevice::ReadOnly));
            QCryptographicHash hash(QCryptographicHash::Sha1);
            EXPECT_TRUE(hash.addData(part.get()));
            // A part without a filename leaves two spaces in a row: name f with content "data"
            // gives "f  4 " and then the hash.
            lines += parameters.value("name").toUtf8() + ' ' + parameters.value("filename").toUtf8() + ' '
                     + QByteArray::number(part->size()) + ' ' + hash.result().toHex() + '\n';
        }
        response->send(lines);
    } else if (path == "/later") {
        const int msec = request->queryItems().find("ms").value.toInt();
        // The client may close before the timer fires, and the response may be gone by then. The
        // text is taken now for the same reason; it is the whole target, "/later?ms=50" with its
        // query.
        QPointer<HttpResponse> guarded(response);
        const QByteArray text = request->target().toUtf8();
        // Tying the timer to m_server drops it if the server is destroyed first.
        QTimer::singleShot(msec, m_server.get(), [guarded, text] {
            if (guarded)
                guarded->send(text);
        });
    } else if (path == "/never") {
    } else {
        response->send(HttpResponseStatusCode(404));
    }
}
