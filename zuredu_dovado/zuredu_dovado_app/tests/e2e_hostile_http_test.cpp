// End to end, hostile HTTP peers against the real program on its one TLS port: requests whose credentials fail
// are answered on their heads, before a byte of their bodies is read; a multipart body of many parts is refused
// before it costs a descriptor per part; a body that trickles in and a head that never ends are answered and
// closed; a request with the session cookie from another site's page does nothing; and the browser client's pages
// may not be framed. Each case prints its figure (time to the answer, the server's memory or descriptors) in a
// line starting with "figure:".
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"

#include "test_timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTemporaryDir>

#include <csignal>
#include <iostream>

namespace e2e_hostile_http {

void printFigure(const std::string &text)
{
    std::cout << "figure: " << text << std::endl;
}

using e2e_raw_https::Answer;
using e2e_raw_https::RawHttpsConnection;

const QByteArray kApi = "/api/v1";

// admin and bob share the room "Hostile"; bob also has a browser session (its id in hex).
class E2eHostileHttpTest : public E2eFixture
{
protected:
    void SetUp() override
    {
        E2eFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_admin = loginAs(QStringLiteral("admin"));
        m_bob = loginAs(QStringLiteral("bob"));
        m_room = createPublicRoom(*m_admin, QStringLiteral("Hostile"), {m_bob->userId()});
        ASSERT_GT(m_room, 0);
        const QByteArray login = QJsonDocument(QJsonObject{{QStringLiteral("userName"), QStringLiteral("bob")},
                                                           {QStringLiteral("password"), password(QStringLiteral("bob"))}})
                                     .toJson(QJsonDocument::Compact);
        const Answer answer = exchange(post(kApi + "/login", "Content-Type: application/json\r\n", login));
        ASSERT_EQ(answer.status, 200) << answer.describe();
        m_bobSession = e2e_raw_https::sessionIdOf(answer);
        ASSERT_FALSE(m_bobSession.isEmpty()) << answer.header("Set-Cookie").constData();
    }

    static QByteArray host() { return "127.0.0.1:" + QByteArray::number(port()); }
    static QByteArray ownOrigin() { return "https://" + host(); }
    QByteArray messagesPath() const { return kApi + "/rooms/" + QByteArray::number(m_room) + "/messages"; }
    QByteArray bobCookie() const { return "Cookie: TesmarUserSessionId=" + m_bobSession + "\r\n"; }
    QByteArray bobBearer() const { return "Authorization: Bearer " + m_bobSession + "\r\n"; }
    static QByteArray adminBasic()
    {
        return "Authorization: Basic " + ("admin:" + password(QStringLiteral("admin")).toUtf8()).toBase64() + "\r\n";
    }

    // A complete request with its body; extra holds whole header lines.
    static QByteArray post(const QByteArray &path, const QByteArray &extra, const QByteArray &body)
    {
        return "POST " + path + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extra
               + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    // The head of a request that announces the largest body there is; no byte of it follows.
    static QByteArray headOfLargeBody(const QByteArray &path, const QByteArray &extra)
    {
        return "POST " + path + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extra
               + "Content-Type: application/json\r\nContent-Length: 209715200\r\n\r\n";
    }
    static QByteArray get(const QByteArray &path, const QByteArray &extra = {})
    {
        return "GET " + path + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extra + "\r\n";
    }
    // One request on a connection of its own, and its answer.
    static Answer exchange(const QByteArray &request)
    {
        RawHttpsConnection connection(port());
        EXPECT_TRUE(connection.waitForEncrypted());
        connection.write(request);
        return connection.waitForAnswer();
    }

    QStringList roomTexts()
    {
        const Answer answer = exchange(get(messagesPath() + "?direction=back&limit=100", bobBearer()));
        EXPECT_EQ(answer.status, 200) << answer.describe();
        QStringList texts;
        const QJsonArray messages =
            QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("messages")).toArray();
        for (const QJsonValue &message : messages)
            texts.append(message.toObject().value(QStringLiteral("text")).toString());
        return texts;
    }

    std::unique_ptr<E2eClient> m_admin;
    std::unique_ptr<E2eClient> m_bob;
    qint64 m_room = -1;
    QByteArray m_bobSession;
};

TEST_F(E2eHostileHttpTest, CredentialsAreCheckedBeforeAnyBodyByteIsRead)
{
    const struct {
        const char *label;
        QByteArray credentials;
        int status;
    } cases[] = {
        {"a Bearer of no session or token", "Authorization: Bearer 00\r\n", 401},
        {"a wrong Basic password", "Authorization: Basic " + QByteArray("bob:wrong").toBase64() + "\r\n", 401},
        {"a cookie of no session", "Cookie: TesmarUserSessionId=00\r\nOrigin: " + ownOrigin() + "\r\n", 401},
        {"bob's cookie from no page of the server", bobCookie(), 403},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        RawHttpsConnection connection(port());
        ASSERT_TRUE(connection.waitForEncrypted());
        QElapsedTimer clock;
        clock.start();
        connection.write(headOfLargeBody(messagesPath(), c.credentials));
        const Answer answer = connection.waitForAnswer();
        ASSERT_EQ(answer.status, c.status) << answer.describe();
        printFigure(std::string(c.label) + ": refused after " + std::to_string(clock.elapsed()) + " ms");
        EXPECT_EQ(answer.header("Connection"), "close");
        EXPECT_TRUE(answer.header("Content-Type").startsWith("application/json"));
        EXPECT_TRUE(connection.waitForClose());
    }

    // Many refused uploads at once: the server takes none of their bytes into memory.
    constexpr int kConnections = 16;
    constexpr qsizetype kBodyBytes = 4 << 20;
    const qint64 before = residentKiBOf(server().processId());
    std::vector<std::unique_ptr<RawHttpsConnection>> connections;
    for (int i = 0; i < kConnections; ++i) {
        connections.push_back(std::make_unique<RawHttpsConnection>(port()));
        ASSERT_TRUE(connections.back()->waitForEncrypted());
        connections.back()->write(headOfLargeBody(messagesPath(), "Authorization: Bearer 00\r\n"));
    }
    const QByteArray chunk(1 << 20, 'x');
    for (qsizetype sent = 0; sent < kBodyBytes; sent += chunk.size()) {
        for (auto &connection : connections)
            connection->writeAll(chunk);
    }
    qint64 peak = residentKiBOf(server().processId());
    int answered = 0;
    for (auto &connection : connections) {
        answered += connection->waitForAnswer().status == 401 ? 1 : 0;
        peak = qMax(peak, residentKiBOf(server().processId()));
    }
    EXPECT_EQ(answered, kConnections);
    printFigure("16 uploads of 4 MiB behind a failing Bearer: server RSS " + std::to_string(before / 1024) + " MiB -> "
                + std::to_string(peak / 1024) + " MiB");
    // A quarter of what was sent: a server that read the bodies would hold all of it, and one whose sockets read
    // ahead of the check without a bound held about half of it here. The sanitizers' own bookkeeping grows with
    // every allocation, so a tighter bound would measure them rather than the server.
    EXPECT_LT(peak - before, kConnections * kBodyBytes / 1024 / 4);
}

// A body that would open a file per part ends at the limit of parts, answered, with the descriptors given back.
TEST_F(E2eHostileHttpTest, AMultipartBodyOfManyPartsIsRefusedAtTheLimit)
{
    const qint64 pid = server().processId();
    const int before = openDescriptorsOf(pid);
    RawHttpsConnection connection(port());
    ASSERT_TRUE(connection.waitForEncrypted());
    QByteArray parts;
    for (int i = 0; i < 1000; ++i)
        parts += "--b\r\nContent-Disposition: form-data; name=\"p" + QByteArray::number(i) + "\"\r\n\r\n\r\n";
    // The body never ends: a server that keeps a file open per part holds them all while it waits.
    connection.write("POST " + kApi + "/share-files HTTP/1.1\r\nHost: " + host() + "\r\n" + adminBasic()
                     + "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 209715200\r\n\r\n"
                     + parts);
    // The descriptors are counted while the answer is awaited, so that a peak shows however short.
    Answer answer;
    int peak = before;
    E2eClient::waitFor(
        [&] {
            peak = qMax(peak, openDescriptorsOf(pid));
            answer = connection.waitForAnswer(50);
            return answer.status != 0 || !connection.isOpen();
        },
        waitCeilingMs(30000));
    printFigure("1000 parts of a multipart body: server descriptors " + std::to_string(before) + ", at most "
                + std::to_string(peak) + " while the answer was awaited");
    ASSERT_EQ(answer.status, 413) << answer.describe();
    EXPECT_EQ(answer.header("Connection"), "close");
    EXPECT_TRUE(connection.waitForClose());
    // The connection's own socket and the files of the 16 parts the limit lets in (all open at once on a busy
    // machine, where the answer takes a while: 65 against 48 before), with a few to spare for the server's own
    // descriptors; a file for every part would be a thousand.
    EXPECT_LE(peak, before + 1 + 16 + 4);
}

// A body sent a byte at a time keeps no connection: it falls behind the floor rate after its grace and is answered
// 408.
TEST_F(E2eHostileHttpTest, ABodyThatTricklesInIsAnswered408)
{
    RawHttpsConnection connection(port());
    ASSERT_TRUE(connection.waitForEncrypted());
    QElapsedTimer clock;
    clock.start();
    connection.write("POST " + messagesPath() + " HTTP/1.1\r\nHost: " + host() + "\r\n" + bobBearer()
                     + "Content-Type: application/json\r\nContent-Length: 100000\r\n\r\n{");
    Answer answer;
    // One byte every quarter of a second; the pause timer never runs out.
    for (int i = 0; i < waitCeilingMs(120000) / 250 && answer.status == 0 && connection.isOpen(); ++i) {
        connection.write(" ");
        answer = connection.waitForAnswer(250);
    }
    if (answer.status == 0)
        answer = connection.waitForAnswer();
    ASSERT_EQ(answer.status, 408) << answer.describe();
    printFigure("a body at 4 bytes/s answered 408 after " + std::to_string(clock.elapsed()) + " ms");
    // Not before the grace of the body's first 10 s was over.
    EXPECT_GE(clock.elapsed(), 10000);
    EXPECT_EQ(answer.header("Connection"), "close");
    EXPECT_TRUE(connection.waitForClose());
}

TEST_F(E2eHostileHttpTest, HeadsOverTheLimitAreAnswered431)
{
    const QByteArray filler = "X-Filler: " + QByteArray(1000, 'f') + "\r\n";
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST")}) {
        SCOPED_TRACE(method.constData());
        RawHttpsConnection connection(port());
        ASSERT_TRUE(connection.waitForEncrypted());
        connection.write(method + " / HTTP/1.1\r\nHost: " + host() + "\r\n");
        // In pieces, as a client that keeps adding headers sends them.
        for (int i = 0; i < 40 && connection.isOpen(); ++i)
            connection.writeAll(filler);
        const Answer answer = connection.waitForAnswer();
        EXPECT_EQ(answer.status, 431) << answer.describe();
        EXPECT_TRUE(connection.waitForClose());
    }
}

// Posts with bob's cookie from pages of other sites create nothing; from the server's own pages, and with Bearer
// credentials from anywhere, they do.
TEST_F(E2eHostileHttpTest, CookieRequestsFromOtherSitesAreRefused)
{
    const QByteArray siblingPort = "https://127.0.0.1:" + QByteArray::number(port() + 1);
    const struct {
        const char *text;
        QByteArray headers;
        int status;
    } cases[] = {
        {"from evil.example", bobCookie() + "Origin: https://evil.example\r\n", 403},
        {"from a sibling port", bobCookie() + "Origin: " + siblingPort + "\r\n", 403},
        {"from a plain http page", bobCookie() + "Origin: http://" + host() + "\r\n", 403},
        {"from an opaque origin", bobCookie() + "Origin: null\r\n", 403},
        {"from no page at all", bobCookie(), 403},
        {"referred by evil.example", bobCookie() + "Referer: https://evil.example/" + host() + "/\r\n", 403},
        {"from the server's page", bobCookie() + "Origin: " + ownOrigin() + "\r\n", 200},
        {"referred by the server's page", bobCookie() + "Referer: " + ownOrigin() + "/index.html\r\n", 200},
        {"with a Bearer from evil.example", bobBearer() + "Origin: https://evil.example\r\n", 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QByteArray body =
            QJsonDocument(QJsonObject{{QStringLiteral("content"), QLatin1String(c.text)}}).toJson(QJsonDocument::Compact);
        // Typed as JSON: a form's text/plain body is refused whatever its origin (415), and here the origin decides.
        const Answer answer = exchange(post(messagesPath(), c.headers + "Content-Type: application/json\r\n", body));
        EXPECT_EQ(answer.status, c.status) << answer.describe();
    }
    // Reading is no change: a cookie GET from another site's page is served.
    const Answer read = exchange(get(messagesPath(), bobCookie() + "Origin: https://evil.example\r\n"));
    EXPECT_EQ(read.status, 200) << read.describe();

    const QStringList texts = roomTexts();
    for (const auto &c : cases)
        EXPECT_EQ(texts.contains(QLatin1String(c.text)), c.status == 200) << c.text;
}

TEST_F(E2eHostileHttpTest, TheBrowserClientsPagesMayNotBeFramed)
{
    for (const QByteArray &path : {QByteArray("/"), QByteArray("/app.js")}) {
        SCOPED_TRACE(path.constData());
        const Answer answer = exchange(get(path));
        ASSERT_EQ(answer.status, 200) << answer.describe();
        EXPECT_EQ(answer.header("Content-Security-Policy"), "default-src 'self'; frame-ancestors 'none'");
        EXPECT_EQ(answer.header("X-Frame-Options"), "DENY");
        EXPECT_EQ(answer.header("Referrer-Policy"), "no-referrer");
        EXPECT_EQ(answer.header("Strict-Transport-Security"), "max-age=31536000");
        EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff");
    }
}

// A server told to stop while it still drops the body of a refused request ends cleanly, the connection and all
// it holds freed (the sanitizer's leak check at the exit would say otherwise).
TEST(E2eHostileHttpStopTest, AServerStoppedWhileItDropsARefusedBodyEndsCleanly)
{
    QTemporaryDir dir;
    const quint16 port = freeLocalPort();
    ServerProcess server(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                                     QStringLiteral("--storage-dir"), dir.filePath(QStringLiteral("storage"))}
                         + testCertificateArguments());
    ASSERT_TRUE(waitForTls(port, server)) << server.output().toStdString();

    std::vector<std::unique_ptr<RawHttpsConnection>> connections;
    for (int i = 0; i < 16; ++i) {
        connections.push_back(std::make_unique<RawHttpsConnection>(port));
        ASSERT_TRUE(connections.back()->waitForEncrypted());
        connections.back()->write("POST " + kApi + "/rooms/1/messages HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                  "Authorization: Bearer 00\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 209715200\r\n\r\n");
    }
    // The bodies keep coming after the answers, so the server is dropping them when it is told to stop.
    const QByteArray chunk(1 << 20, 'x');
    for (int sent = 0; sent < 4; ++sent) {
        for (auto &connection : connections)
            connection->writeAll(chunk);
    }
    connections.clear();

    const ProcessResult result = server.stop(SIGTERM);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.right(4000).toStdString();
    EXPECT_FALSE(result.standardError.contains(QStringLiteral("Sanitizer")))
        << result.standardError.right(4000).toStdString();
}

} // namespace e2e_hostile_http
