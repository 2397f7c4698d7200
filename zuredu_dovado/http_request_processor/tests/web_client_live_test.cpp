#include "web_client/web_client_files.h"
#include "web_client/web_client_sources.h"
#include "web_socket/web_socket_server.h"

#include "webapi_fixture.h"

#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "http_request.h"
#include "http_request_context.h"
#include "http_response.h"
#include "request_context/tesmar_http_server.h"
#include "routes/web_api_dispatcher.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace client_server_protocol;
using namespace http_request_processor_impl;

namespace {

// The browser client, as the server embeds it, in headless Chromium against the real web API, WebSocket server and
// client files on the server's port: ann logs in with her password, opens the room she shares with bob, and sees
// the message bob posts from a framed-protocol client; then she posts, comments, sends a file, downloads it and
// logs out. A failure leaves a screenshot, the page and the browser's console in web_client_live_artifacts/ of the
// test's build folder.
class WebClientLiveTest : public WebApiFixture
{
protected:
    void SetUp() override
    {
        WebApiFixture::SetUp();
        m_webSocketServer = new WebSocketServer(server(), server());
        QObject::connect(server(), &ZureduDovado::newWebSocketConnection, m_webSocketServer,
                         [this](QTcpSocket *socket) { m_webSocketServer->handleConnection(socket); });
        // Requests outside the API go to the client files, as the web request processor sends them.
        m_sources = new WebClientSources(server());
        QObject::disconnect(m_httpServer, &HttpServer::httpRequest, m_dispatcher, &WebApiDispatcher::dispatch);
        QObject::connect(m_httpServer, &HttpServer::httpRequest, m_dispatcher, [this](HttpRequestContext *ctx) {
            if (ctx->request()->path().startsWith(QLatin1String("/api/v")))
                m_dispatcher->dispatch(ctx);
            else if (!serveWebClientRequest(ctx, QString(), m_sources))
                ctx->response()->send(HttpResponseStatusCode(404));
        });

        m_ann = addUser(QStringLiteral("ann"), QStringLiteral("ann's password"));
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_room = insertRoom(QStringLiteral("Browser room")).roomId();
        addMember(m_ann, m_room);
        addMember(m_bob, m_room);
    }

    WebSocketServer *m_webSocketServer = nullptr;
    WebClientSources *m_sources = nullptr;
    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_room = 0;
};

// The browser client in headless Chromium against the web layer's real pieces: Chromium resumes its first TLS
// session for the WebSocket, and the page posts, comments, shares a file and downloads it.
TEST_F(WebClientLiveTest, BrowserSeesAMessageOfAFramedClientAndWorksTheRoom)
{
    // Generous bounds for a loaded machine; the whole run takes some seconds.
    constexpr int kBrowserMsec = 180000;
    const QString text = QStringLiteral("from a framed client");
    QProcess browser;
    browser.setProcessChannelMode(QProcess::SeparateChannels);
    browser.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(TESMAR_TEST_DATA_DIR "/browser/web_client_scenario.py"), QStringLiteral("--url"),
                   baseUrl() + QLatin1Char('/'), QStringLiteral("--user"), QStringLiteral("ann"),
                   QStringLiteral("--password"), QStringLiteral("ann's password"), QStringLiteral("--expect-text"),
                   text, QStringLiteral("--artifacts-dir"),
                   QDir::current().filePath(QStringLiteral("web_client_live_artifacts"))});
    ASSERT_TRUE(browser.waitForStarted(10000));

    QByteArray output;
    QByteArray errors;
    const auto drain = [&] {
        output += browser.readAllStandardOutput();
        errors += browser.readAllStandardError();
    };
    const bool ready = QTest::qWaitFor([&] {
        drain();
        return output.contains("READY ") || browser.state() == QProcess::NotRunning;
    }, kBrowserMsec);
    ASSERT_TRUE(ready && output.contains("READY " + QByteArray::number(m_room)))
        << output.constData() << errors.constData();

    const LoggedInClient bob = loggedInClient(m_bob);
    const auto created = ProcessorFixture::call<CreateTextMessageResponse>(
        bob, CreateTextMessageRequest(Request::nextRequestId(), m_room, 0, TextMessageType::Regular,
                                      TextMarkupType::TextPlain, text, QByteArray()));
    ASSERT_NE(created, nullptr);

    const bool finished = QTest::qWaitFor([&] {
        drain();
        return browser.state() == QProcess::NotRunning;
    }, kBrowserMsec);
    if (!finished) {
        browser.kill();
        browser.waitForFinished(10000);
    }
    drain();
    ASSERT_TRUE(finished) << output.constData() << errors.constData();
    EXPECT_EQ(browser.exitCode(), 0) << output.constData() << errors.constData();
    EXPECT_TRUE(output.contains("PASS")) << output.constData() << errors.constData();
}

} // namespace
