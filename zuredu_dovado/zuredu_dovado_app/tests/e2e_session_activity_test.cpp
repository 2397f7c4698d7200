// End to end, the idle time of sessions that expire: the real program with web and mobile sessions that end after a
// few seconds without activity. Requests of either transport start the count again, and a browser's open event
// stream keeps its session alive however long it is quiet; once the stream is gone and nothing else comes, the
// session ends one idle time later.
#include "e2e_raw_https_connection.h"
#include "own_server.h"

#include "presence_statuses_request.h"
#include "presence_statuses_response.h"
#include "server_error_event.h"
#include "test_timing.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

namespace {

using e2e_raw_https::Answer;
using e2e_raw_https::RawHttpsConnection;

class E2eSessionActivityTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<OwnServer>();
        const QString seconds = QString::number(idleSeconds());
        s_started = s_server->start({QStringLiteral("--web-api-session-timeout"), seconds,
                                     QStringLiteral("--mobile-session-timeout"), seconds});
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override { ASSERT_TRUE(s_started) << s_server->output().toStdString(); }

    // Two seconds on a quick machine, stretched like the waits: a slow machine must not let a pause of the test
    // itself look idle, nor a check come late enough to meet an expiry it was not meant to see.
    // Taken once: the factor follows the load, and the server keeps the idle time it was started with.
    static int idleSeconds()
    {
        static const int seconds = 2 * testTimeFactor();
        return seconds;
    }
    static int idleMsec() { return idleSeconds() * 1000; }

    // Lets the given time pass with the event loop running. Not a guess at how long something takes: the cases
    // wait out the server's idle time on purpose.
    static void pass(int msec)
    {
        const QDeadlineTimer deadline(msec);
        while (!deadline.hasExpired())
            processEventsOrSleep(20);
    }

    static std::unique_ptr<RawHttpsConnection> connect()
    {
        auto connection = std::make_unique<RawHttpsConnection>(s_server->port());
        EXPECT_TRUE(connection->waitForEncrypted());
        return connection;
    }

    // A browser session of the administrator made by the web login: its id in hex, as its cookie carries it.
    static QByteArray webLogin()
    {
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("userName"), QStringLiteral("admin")},
                                                          {QStringLiteral("password"), s_server->adminPassword()}})
                                    .toJson(QJsonDocument::Compact);
        auto connection = connect();
        connection->write("POST /api/v1/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                          "Content-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        const Answer answer = connection->waitForAnswer();
        EXPECT_EQ(answer.status, 200) << answer.describe();
        return e2e_raw_https::sessionIdOf(answer);
    }

    // The status of one request of the session: 200 while it lives, 401 once it has ended. On the connection given,
    // which is made again when the server has closed it, else on a new one.
    static int statusOf(const QByteArray &sessionId, std::unique_ptr<RawHttpsConnection> *kept = nullptr)
    {
        std::unique_ptr<RawHttpsConnection> own;
        std::unique_ptr<RawHttpsConnection> &connection = kept ? *kept : own;
        if (!connection || !connection->isOpen())
            connection = connect();
        connection->write("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: TesmarUserSessionId=" + sessionId
                          + "\r\n\r\n");
        return connection->waitForAnswer().status;
    }

    // The session's event stream, open as a browser opens it; it stays open while the connection lives.
    static std::unique_ptr<RawHttpsConnection> openStream(const QByteArray &sessionId)
    {
        auto stream = connect();
        const QByteArray host = "127.0.0.1:" + QByteArray::number(s_server->port());
        stream->write(
            "GET /api/v1/events HTTP/1.1\r\nHost: " + host
            + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
              "Sec-WebSocket-Version: 13\r\nOrigin: https://"
            + host + "\r\nCookie: TesmarUserSessionId=" + sessionId + "\r\n\r\n");
        const Answer answer = stream->waitForAnswer();
        EXPECT_EQ(answer.status, 101) << answer.describe();
        return stream;
    }

    // A mobile client of the administrator on the framed protocol.
    static std::unique_ptr<E2eClient> mobileLogin()
    {
        auto client = std::make_unique<E2eClient>(s_server->port());
        EXPECT_TRUE(client->waitForEncrypted());
        EXPECT_TRUE(client->handshake());
        EXPECT_EQ(client->login(QStringLiteral("admin"), s_server->adminPassword(), ClientType::Android).status(),
                  LoginResponseStatus::Success);
        return client;
    }

    // One request of the client's session: true when it is answered, false when the session has ended (the server
    // asks for a login first, or closes the connection of a mobile session that has expired).
    static bool isAnswered(E2eClient &client)
    {
        using namespace client_server_protocol;
        const PresenceStatusesRequest request(client.nextRequestId(), FlatSet<qint64>{client.userId()});
        const qsizetype errorsBefore = client.serverErrors().size();
        client.send(request);
        bool answered = false;
        E2eClient::waitFor([&] {
            answered = !client
                            .received<PresenceStatusesResponse>([&](const PresenceStatusesResponse &response) {
                                return response.requestId() == request.requestId();
                            })
                            .isEmpty();
            return answered || client.serverErrors().size() > errorsBefore || !client.isConnected();
        });
        if (!answered && client.isConnected()) {
            EXPECT_TRUE(client.serverErrors().value(errorsBefore).startsWith(QStringLiteral("You need to login first")))
                << client.describeReceived();
        }
        return answered;
    }

    // A request of the session every third of the idle time for twice that time, each finding it alive; then none
    // for twice the idle time, after which the next request finds it ended. (Without the renewal, the request after
    // one idle time would find it ended.)
    static void expectKeptByRequestsOnly(const std::function<bool()> &requestFindsSession)
    {
        for (int third = 1; third <= 6; ++third) {
            SCOPED_TRACE(third);
            pass(idleMsec() / 3);
            ASSERT_TRUE(requestFindsSession());
        }
        pass(2 * idleMsec());
        EXPECT_FALSE(requestFindsSession());
    }

    static std::unique_ptr<OwnServer> s_server;
    static bool s_started;
};

std::unique_ptr<OwnServer> E2eSessionActivityTest::s_server;
bool E2eSessionActivityTest::s_started = false;

// Each request starts the idle time again, on either transport. The logins come first, each before its own count:
// a password check under the sanitizers may take longer than the idle time.
TEST_F(E2eSessionActivityTest, EachWebRequestStartsTheIdleTimeAgain)
{
    const QByteArray web = webLogin();
    ASSERT_FALSE(web.isEmpty());
    std::unique_ptr<RawHttpsConnection> browser;
    expectKeptByRequestsOnly([&] { return statusOf(web, &browser) == 200; });
}

TEST_F(E2eSessionActivityTest, EachFramedRequestStartsTheIdleTimeAgain)
{
    const std::unique_ptr<E2eClient> mobile = mobileLogin();
    expectKeptByRequestsOnly([&] { return isAnswered(*mobile); });
}

// A browser tab that only listens: its open event stream keeps the session for twice the idle time without a single
// request; once the stream closes the idle time runs, and the session ends after it.
TEST_F(E2eSessionActivityTest, AnOpenEventStreamKeepsItsSessionAlive)
{
    const QByteArray web = webLogin();
    ASSERT_FALSE(web.isEmpty());
    std::unique_ptr<RawHttpsConnection> stream = openStream(web);
    pass(2 * idleMsec());
    EXPECT_TRUE(stream->isOpen());
    EXPECT_EQ(statusOf(web), 200);

    stream.reset();
    pass(2 * idleMsec());
    EXPECT_EQ(statusOf(web), 401);
}

} // namespace
