#include "web_client/web_client_files.h"
#include "web_client/web_client_sources.h"
#include "web_socket/web_socket_server.h"

#include "webapi_fixture.h"

#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "http_request.h"
#include "http_request_context.h"
#include "http_response.h"
#include "initial_data_filler.h"
#include "initial_data_texts.h"
#include "request_context/tesmar_http_server.h"
#include "routes/web_api_dispatcher.h"
#include "test_timing.h"
#include "text_message_engine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace client_server_protocol;
using namespace http_request_processor_impl;

namespace {

// The browser client, as the server embeds it, in headless Chromium against the real web API, WebSocket server and
// client files on the server's port. The browser's part is played by the scripts of tests/browser; a failure
// leaves a screenshot, the page and the browser's console in a folder named for the test in the test's build
// folder.
class WebClientBrowserFixture : public WebApiFixture
{
protected:
    void SetUp() override
    {
        WebApiFixture::SetUp();
        m_webSocketServer = new WebSocketServer(server(), server());
        QObject::connect(server(), &ZureduDovado::newWebSocketConnection, m_webSocketServer,
                         [this](QTcpSocket *socket) { m_webSocketServer->upgrade(socket); });
        // Requests outside the API go to the client files, as the web request processor sends them.
        m_sources = new WebClientSources(server());
        QObject::disconnect(m_httpServer, &HttpServer::httpRequest, m_dispatcher, &WebApiDispatcher::dispatch);
        QObject::connect(m_httpServer, &HttpServer::httpRequest, m_dispatcher, [this](HttpRequestContext *ctx) {
            if (ctx->request()->path().startsWith(QLatin1String("/api/v")))
                m_dispatcher->dispatch(ctx);
            else if (!serveWebClientRequest(ctx, QString(), m_sources))
                ctx->response()->send(HttpResponseStatusCode(404));
        });
    }

    struct BrowserRun
    {
        bool passed = false;
        QByteArray output; // standard output and error, for the failure message
    };
    using LineHandler = std::function<void(const QByteArray &line)>;

    // Runs the browser script of tests/browser with the arguments (the page's address and the artifacts folder
    // are added) and hands every line it prints to onLine while it runs; passed when it ends with "PASS".
    BrowserRun runBrowser(const char *script, const char *artifacts, QStringList arguments, const LineHandler &onLine)
    {
        arguments.prepend(QStringLiteral(TESMAR_TEST_DATA_DIR "/browser/") + QLatin1String(script));
        arguments << QStringLiteral("--url") << baseUrl() + QLatin1Char('/') << QStringLiteral("--artifacts-dir")
                  << QDir::current().filePath(QLatin1String(artifacts));
        QProcess browser;
        browser.setProcessChannelMode(QProcess::SeparateChannels);
        browser.start(QStringLiteral("/usr/bin/python3"), arguments);
        BrowserRun run;
        if (!browser.waitForStarted(waitCeilingMs(10000))) {
            run.output = "the browser script did not start";
            return run;
        }
        // A generous bound for a loaded machine; a run takes some seconds.
        const QDeadlineTimer deadline(waitCeilingMs(180000));
        QByteArray pending;
        QByteArray errors;
        for (;;) {
            // Either a line came or the time is up; the loop tells which.
            (void)QTest::qWaitFor([&] {
                pending += browser.readAllStandardOutput();
                errors += browser.readAllStandardError();
                return pending.contains('\n') || browser.state() == QProcess::NotRunning;
            }, int(qMax(qint64(0), deadline.remainingTime())));
            pending += browser.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                run.output += line + '\n';
                if (browser.state() != QProcess::NotRunning)
                    onLine(line);
            }
            if (browser.state() == QProcess::NotRunning || deadline.hasExpired())
                break;
        }
        const bool finished = browser.state() == QProcess::NotRunning;
        if (!finished) {
            browser.kill();
            browser.waitForFinished(waitCeilingMs(10000));
        }
        run.output += pending + browser.readAllStandardOutput() + errors + browser.readAllStandardError();
        run.passed = finished && browser.exitStatus() == QProcess::NormalExit && browser.exitCode() == 0
            && run.output.contains("PASS");
        return run;
    }

    // A message the user posts into the room from a framed-protocol client; its id. The client is connected anew
    // when the server has let the last one go: one that never pings is dropped after a while, and a browser run may
    // take longer than that.
    qint64 post(qint64 userId, qint64 roomId, TextMarkupType markup, const QString &text, qint64 parentId = 0)
    {
        if (!m_posters.contains(userId) || m_posters.value(userId).connection.isNull())
            m_posters.insert(userId, loggedInClient(userId));
        const auto created = ProcessorFixture::call<CreateTextMessageResponse>(
            m_posters.value(userId),
            CreateTextMessageRequest(Request::nextRequestId(), roomId, parentId, TextMessageType::Regular, markup,
                                     text, QByteArray()));
        EXPECT_NE(created, nullptr) << qPrintable(text);
        return created ? created->createdTextMessageId() : -1;
    }

    // Answers the browser script's "POST <roomId> <markup number> <text as a JSON string>": the user posts it.
    LineHandler postsOf(qint64 userId)
    {
        return [this, userId](const QByteArray &line) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() < 4 || words.at(0) != "POST")
                return;
            const qsizetype textStart = words.at(0).size() + words.at(1).size() + words.at(2).size() + 3;
            const QJsonArray text = QJsonDocument::fromJson('[' + line.mid(textStart) + ']').array();
            ASSERT_EQ(text.size(), 1) << line.constData();
            post(userId, words.at(1).toLongLong(), TextMarkupType::fromInt(words.at(2).toInt()),
                 text.at(0).toString());
        };
    }

    WebSocketServer *m_webSocketServer = nullptr;
    WebClientSources *m_sources = nullptr;
    QHash<qint64, LoggedInClient> m_posters;
};

// Ann and bob share a room; ann logs in with the browser.
class WebClientLiveTest : public WebClientBrowserFixture
{
protected:
    void SetUp() override
    {
        WebClientBrowserFixture::SetUp();
        m_ann = addUser(QStringLiteral("ann"), QStringLiteral("ann's password"));
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_room = insertRoom(QStringLiteral("Browser room")).roomId();
        addMember(m_ann, m_room);
        addMember(m_bob, m_room);
    }

    QStringList annLogin() const
    {
        return {QStringLiteral("--user"), QStringLiteral("ann"), QStringLiteral("--password"),
                QStringLiteral("ann's password")};
    }

    bool readByAnn(qint64 textMessageId) const
    {
        return engine()->textMessageEngine()->textMessageByTextMessageId(textMessageId).properties()
            .textMessageReadTimestamps().contains(m_ann);
    }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_room = 0;
};

// Ann sees the message bob posts from a framed-protocol client; then she posts, comments, sends a file, downloads
// it and logs out. Chromium resumes its first TLS session for the WebSocket.
TEST_F(WebClientLiveTest, BrowserSeesAMessageOfAFramedClientAndWorksTheRoom)
{
    const QString text = QStringLiteral("from a framed client");
    const BrowserRun run = runBrowser(
        "web_client_scenario.py", "web_client_live_artifacts",
        annLogin() << QStringLiteral("--expect-text") << text, [&](const QByteArray &line) {
            if (!line.startsWith("READY "))
                return;
            EXPECT_EQ(line, "READY " + QByteArray::number(m_room));
            post(m_bob, m_room, TextMarkupType::TextPlain, text);
        });
    EXPECT_TRUE(run.passed) << run.output.constData();
}

// Bob posts hostile HTML and Markdown into the room ann has open: script elements, handlers on images, SVG and
// other elements, links to javascript: and data: in many spellings, frames, forms, style, unclosed and misnested
// tags. Nothing of it runs, only allowed elements, attributes and links reach the page, and harmless formatting
// shows (tests/browser/web_client_checks.py holds the messages and what each must show).
TEST_F(WebClientLiveTest, HostileMarkupNeitherRunsNorReachesThePageWhileFormattingShows)
{
    const BrowserRun run = runBrowser("web_client_checks.py", "web_client_markup_artifacts",
                                      QStringList{QStringLiteral("markup"), QStringLiteral("--room"),
                                                  QStringLiteral("Browser room")} + annLogin(),
                                      postsOf(m_bob));
    EXPECT_TRUE(run.passed) << run.output.constData();
}

// Three messages and a comment of bob are unread for ann in her room, two more in a second room. Showing the room
// marks its messages read, showing the comments marks the comment, and a message that arrives while the room is
// shown is read at once: the room's badge clears and the server's count with it, while the second room keeps its
// two. The server holds ann's read marks on exactly the messages shown.
TEST_F(WebClientLiveTest, ShowingARoomAndItsCommentsClearsItsUnreadCount)
{
    const qint64 otherRoom = insertRoom(QStringLiteral("Other room")).roomId();
    addMember(m_ann, otherRoom);
    addMember(m_bob, otherRoom);
    QList<qint64> shown;
    for (const char *text : {"first unread", "second unread", "third unread"})
        shown.append(post(m_bob, m_room, TextMarkupType::TextPlain, QLatin1String(text)));
    shown.append(post(m_bob, m_room, TextMarkupType::TextPlain, QStringLiteral("an unread comment"), shown.first()));
    const QList<qint64> notShown = {post(m_bob, otherRoom, TextMarkupType::TextPlain, QStringLiteral("elsewhere")),
                                    post(m_bob, otherRoom, TextMarkupType::TextMarkdown, QStringLiteral("*also*"))};
    for (qint64 id : shown + notShown)
        ASSERT_FALSE(readByAnn(id)) << id;

    const BrowserRun run = runBrowser(
        "web_client_checks.py", "web_client_read_marks_artifacts",
        QStringList{QStringLiteral("read-marks"), QStringLiteral("--room"), QStringLiteral("Browser room"),
                    QStringLiteral("--unread"), QStringLiteral("4"), QStringLiteral("--comments"), QStringLiteral("1"),
                    QStringLiteral("--other-room"), QStringLiteral("Other room"), QStringLiteral("--other-unread"),
                    QStringLiteral("2")} + annLogin(),
        postsOf(m_bob));
    ASSERT_TRUE(run.passed) << run.output.constData();

    for (qint64 id : shown)
        EXPECT_TRUE(readByAnn(id)) << id;
    for (qint64 id : notShown)
        EXPECT_FALSE(readByAnn(id)) << id;
    const UnreadTextMessagesSummary unread =
        engine()->textMessageEngine()->unreadTextMessagesSummaryByUserId(m_ann);
    EXPECT_EQ(unread.unreadTextMessageCount(m_room), 0);
    EXPECT_EQ(unread.unreadTextMessageCount(otherRoom), 2);
}

// The data of a new server's first start: the administrator's private rooms with the test users, with their
// greetings, and the welcome room. In the browser every one of these HTML messages shows as formatted text with
// its list and link, not as tags.
TEST_F(WebClientBrowserFixture, FirstStartGreetingsShowAsFormattedText)
{
    InitialDataFiller::fillIfEmpty(QString(), false, server());
    QFile passwordFile(m_dir.filePath(QLatin1String(InitialDataFiller::kAdminPasswordFileName)));
    ASSERT_TRUE(passwordFile.open(QIODevice::ReadOnly));
    const QString password = QString::fromUtf8(passwordFile.readAll()).trimmed();
    ASSERT_FALSE(password.isEmpty());

    const BrowserRun run = runBrowser(
        "web_client_checks.py", "web_client_greetings_artifacts",
        {QStringLiteral("greetings"), QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--password"),
         password, QStringLiteral("--rooms"), QStringLiteral("3")},
        [](const QByteArray &) {});
    EXPECT_TRUE(run.passed) << run.output.constData();
}

} // namespace
