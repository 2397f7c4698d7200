#pragma once

#include "http_server.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class HttpRequest;
class HttpRequestContext;
class OpensslTool;
class SslCertificate;
class TcpListener;

// A kit server that answers through a function of the test, and may refuse heads, at once or later.
class TestHttpServer : public HttpServer
{
    Q_OBJECT

public:
    using HeadFilter = std::function<bool(HttpRequest *, HttpResponseStatusCode *)>;

    explicit TestHttpServer(QObject *parent = nullptr) : HttpServer(parent) {}

    HeadFilter headFilter;
    // Takes over from headFilter when set: decides at once or later.
    std::function<void(HttpRequest *, HeadVerdictCallback)> headCheck;
    int headCount = 0;

    void checkRequestHead(HttpRequest *request, HeadVerdictCallback decide) override
    {
        if (!headCheck) {
            HttpServer::checkRequestHead(request, std::move(decide));
            return;
        }
        ++headCount;
        headCheck(request, std::move(decide));
    }
    bool acceptRequestHead(HttpRequest *request, HttpResponseStatusCode *status) override
    {
        ++headCount;
        return headFilter ? headFilter(request, status) : true;
    }
};

struct ProcessResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A kit server behind the real shared-port listener on 127.0.0.1, plain and TLS on the same port, with a few
// routes:
//   /hello...            "hello " and the path
//   /files/<name>        a file of the test folder, as application/octet-stream (ETag, ranges)
//   /echo                the request body
//   /upload              one line per multipart part: name, filename, size, SHA-1 in hex
//   /later?ms=N          the path, answered N ms later
//   /never               never answered
// Clients are programs run while the event loop turns (the server lives on this thread).
class HttpServerFixture : public testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    quint16 port() const;
    QString url(bool tls, const QString &path) const;
    // Writes a file of the given size (a repeating pattern) into the test folder.
    QByteArray makeFile(const QString &name, qint64 size);
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Runs the program to its end, waiting up to the base ceiling stretched by the test time factor.
    ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMsec = 60000);
    // curl with the flags every test uses (silent, errors shown, the test certificate accepted).
    ProcessResult curl(const QStringList &arguments);
    // The Python peer of the tests folder with a scenario and its arguments.
    ProcessResult peer(const QStringList &arguments);

    // The default routes; a test may replace the handler.
    void answer(HttpRequestContext *ctx);

    std::unique_ptr<TestHttpServer> m_server;
    std::function<void(HttpRequestContext *)> m_handler;
    // Connections the listener handed to the kit.
    int m_connectionCount = 0;
    QTemporaryDir m_dir;

private:
    TcpListener *m_listener = nullptr;
    static OpensslTool *s_tool;
    static SslCertificate *s_certificate;
};
