// End to end, the web doors against the real program: a body is refused on its declared length before a byte of
// it is read when its route cannot take that much (a login or any request that needs no credentials at 64 KiB,
// a JSON body at 8 MiB), so neither the server's memory nor another client's wait grows with it; a client that
// pipelines requests for large pages and reads nothing holds no more than a few answers; and a request whose
// framing two readers could take differently (a multipart body against its length, a header name with space
// before its colon, a NUL, a bare CR, a folded line, another HTTP version) is answered once and closed, with
// nothing behind it answered. Each case prints its figures in a line starting with "figure:".
#include "e2e_figures.h"
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"

#include "test_timing.h"
#include "tsan_annotations.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <iostream>

namespace e2e_hostile_web_doors {

using e2e_raw_https::Answer;
using e2e_raw_https::RawHttpsConnection;

const QByteArray kApi = "/api/v1";

void printFigure(const std::string &text)
{
    std::cout << "figure: " << text << std::endl;
}

// The round trips of another client's small requests, one after the other on a connection of its own.
struct WaitFigures {
    int answered = 0;
    qint64 p99Msec = -1;
    qint64 maxMsec = -1;
    std::string describe() const
    {
        return std::to_string(answered) + " answered, p99 " + std::to_string(p99Msec) + " ms, max "
               + std::to_string(maxMsec) + " ms";
    }
};

// bob has a browser session (its id in hex) and a room with admin.
class E2eHostileWebDoorsTest : public E2eFixture
{
protected:
    void SetUp() override
    {
        // The cases send and build hundreds of megabytes; under ThreadSanitizer they outlast the run's limit. There
        // the kit's bounds are covered by its own tests.
        if (TsanAnnotations::kEnabled)
            GTEST_SKIP() << "the hostile web cases run in the ASan build";
        E2eFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_admin = loginAs(QStringLiteral("admin"));
        m_bob = loginAs(QStringLiteral("bob"));
        m_room = createPublicRoom(*m_admin, QStringLiteral("Web doors"), {m_bob->userId()});
        ASSERT_GT(m_room, 0);
        const Answer answer = exchange(post(kApi + "/login", "Content-Type: application/json\r\n", loginBody()));
        ASSERT_EQ(answer.status, 200) << answer.describe();
        m_bobSession = e2e_raw_https::sessionIdOf(answer);
        ASSERT_FALSE(m_bobSession.isEmpty()) << answer.header("Set-Cookie").constData();
    }

    static qint64 serverRssKib() { return residentKiBOf(server().processId()); }
    static QByteArray host() { return "127.0.0.1:" + QByteArray::number(port()); }
    QByteArray messagesPath() const { return kApi + "/rooms/" + QByteArray::number(m_room) + "/messages"; }
    QByteArray bobBearer() const { return "Authorization: Bearer " + m_bobSession + "\r\n"; }
    static QByteArray adminBasic()
    {
        return "Authorization: Basic " + ("admin:" + password(QStringLiteral("admin")).toUtf8()).toBase64() + "\r\n";
    }
    static QByteArray loginBody()
    {
        return QJsonDocument(QJsonObject{{QStringLiteral("userName"), QStringLiteral("bob")},
                                         {QStringLiteral("password"), password(QStringLiteral("bob"))}})
            .toJson(QJsonDocument::Compact);
    }

    static QByteArray head(const QByteArray &method, const QByteArray &path, const QByteArray &extra)
    {
        return method + " " + path + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extra + "\r\n";
    }
    static QByteArray post(const QByteArray &path, const QByteArray &extra, const QByteArray &body)
    {
        return head("POST", path, extra + "Content-Length: " + QByteArray::number(body.size()) + "\r\n") + body;
    }
    QByteArray statusRequest() const { return head("GET", kApi + "/status", bobBearer()); }

    static Answer exchange(const QByteArray &request)
    {
        RawHttpsConnection connection(port());
        EXPECT_TRUE(connection.waitForEncrypted());
        connection.write(request);
        return connection.waitForAnswer();
    }

    // Another client's round trips: count status requests of bob's, one at a time on one kept-alive connection.
    WaitFigures otherClientsWaits(int count) const
    {
        RawHttpsConnection connection(port());
        if (!connection.waitForEncrypted())
            return {};
        return otherClientsWaits(connection, count);
    }
    // The same on a connection made beforehand, for requests that must come while the server is busy already.
    WaitFigures otherClientsWaits(RawHttpsConnection &connection, int count) const
    {
        QList<qint64> times;
        for (int i = 0; i < count; ++i) {
            QElapsedTimer clock;
            clock.start();
            connection.write(statusRequest());
            if (connection.waitForAnswer().status != 200)
                break;
            times.append(clock.elapsed());
        }
        WaitFigures figures;
        figures.answered = int(times.size());
        if (times.isEmpty())
            return figures;
        std::sort(times.begin(), times.end());
        figures.p99Msec = times.at(std::min<qsizetype>(times.size() - 1, times.size() * 99 / 100));
        figures.maxMsec = times.last();
        return figures;
    }

    // Sends a JSON body of size bytes behind head, a megabyte at a time, until all is sent or the server closes:
    // start, a string of letters and end. The server's largest resident memory meanwhile, in KiB.
    static qint64 sendBodyWatchingMemory(RawHttpsConnection &connection, const QByteArray &head,
                                         const QByteArray &start, const QByteArray &end, qint64 size)
    {
        qint64 peak = serverRssKib();
        if (!connection.writeAll(head + start))
            return peak;
        const QByteArray chunk(1 << 20, 'x');
        const qint64 letters = size - start.size() - end.size();
        for (qint64 sent = 0; sent < letters && connection.isOpen(); sent += chunk.size()) {
            connection.writeAll(chunk.left(qMin<qint64>(chunk.size(), letters - sent)));
            peak = qMax(peak, serverRssKib());
        }
        if (connection.isOpen())
            connection.writeAll(end);
        return peak;
    }

    std::unique_ptr<E2eClient> m_admin;
    std::unique_ptr<E2eClient> m_bob;
    qint64 m_room = -1;
    QByteArray m_bobSession;
};

// A 150 MB password, and a 150 MB message text of a logged-in user: each is answered 413 on its head, the server
// does not grow by what was sent, and another client's requests are answered meanwhile as quickly as before.
TEST_F(E2eHostileWebDoorsTest, ABodyTooLargeForItsRouteIsRefusedOnItsLength)
{
    constexpr qint64 kBodyBytes = 150000000;
    const WaitFigures idle = otherClientsWaits(20);
    const struct {
        const char *label;
        QByteArray path;
        QByteArray credentials;
        QByteArray start;
    } cases[] = {
        {"a login of 150 MB", kApi + "/login", {}, "{\"userName\":\"bob\",\"password\":\""},
        {"a message of 150 MB from bob", messagesPath(), bobBearer(), "{\"content\":\""},
    };
    const QByteArray end = "\"}";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const qint64 before = serverRssKib();
        RawHttpsConnection connection(port());
        ASSERT_TRUE(connection.waitForEncrypted());
        const QByteArray requestHead = head("POST", c.path,
                                            c.credentials + "Content-Type: application/json\r\nContent-Length: "
                                                + QByteArray::number(kBodyBytes) + "\r\n");
        // The answer comes on the head; it is taken before the body goes, since the server closes the connection
        // once the body it drops stops coming, and a close with input unread may take the answer with it.
        connection.write(requestHead);
        const Answer answer = connection.waitForAnswer();
        const qint64 peak = sendBodyWatchingMemory(connection, QByteArray(), c.start, end, kBodyBytes);
        const WaitFigures during = otherClientsWaits(20);
        printFigure(std::string(c.label) + ": answered " + std::to_string(answer.status) + "; server RSS "
                    + std::to_string(before / 1024) + " MiB -> " + std::to_string(peak / 1024)
                    + " MiB; another client idle " + idle.describe() + ", right after the body " + during.describe());
        EXPECT_EQ(answer.status, 413) << answer.describe();
        EXPECT_EQ(answer.header("Connection"), "close");
        EXPECT_TRUE(connection.waitForClose());
        // A server that read the body would hold it several times over; the sanitizers' own bookkeeping is the
        // rest.
        EXPECT_LT(peak - before, 100 * 1024);
        EXPECT_EQ(during.answered, 20);
        // Parsing the body would hold the main thread for seconds; the dropping of what is sent after the answer
        // costs the other client a moment, more on a busy machine.
        EXPECT_TRUE(latencyHeld(idle.p99Msec, during.p99Msec, {1000}));
    }

    // The bounds themselves, on the heads alone: no byte of any of these bodies is sent. The web API's refusals say
    // in words what the limit is and what to do, which the browser client shows; the pages' own paths answer with
    // the status alone.
    const struct {
        const char *label;
        QByteArray path;
        QByteArray credentials;
        qint64 length;
        int status;
        QString words;
    } limits[] = {
        {"a login one byte over 64 KiB", kApi + "/login", {}, 65537, 413, QStringLiteral("at most 64 KiB")},
        {"a message one byte over 8 MiB", messagesPath(), bobBearer(), 8388609, 413,
         QStringLiteral("The message is too long for the server. Make it shorter")},
        // A route that reads a few fields takes what they need; one that takes a text, the largest text escaped.
        {"a message one byte over the largest text escaped", messagesPath(), bobBearer(), 6356993, 413,
         QStringLiteral("The message is too long for the server. Make it shorter")},
        {"a read mark with a body one byte over 64 KiB", kApi + "/messages/1/read", bobBearer(), 65537, 413,
         QStringLiteral("at most 64 KiB")},
        {"the largest upload and one byte more", kApi + "/share-files", adminBasic(), 209715201, 413,
         QStringLiteral("The upload is too large: the server takes at most 200 MiB and 16 files in one request. Send "
                        "fewer or smaller files at a time.")},
        {"a browser client page with a body over 64 KiB", "/", {}, 65537, 413, QString()},
    };
    for (const auto &c : limits) {
        SCOPED_TRACE(c.label);
        const Answer answer = exchange(head("POST", c.path,
                                            c.credentials + "Content-Type: application/json\r\nContent-Length: "
                                                + QByteArray::number(c.length) + "\r\n"));
        EXPECT_EQ(answer.status, c.status) << answer.describe();
        const QString errorText =
            QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("errorText")).toString();
        if (c.words.isEmpty()) {
            EXPECT_EQ(errorText, QString()) << answer.describe();
        } else {
            EXPECT_TRUE(errorText.contains(c.words)) << answer.describe();
        }
    }
}

// bob fills the room with eight messages of 900,000 letters, then asks for the page of all of them a hundred times
// in one write and reads nothing. The server holds no more than the few answers it takes ahead, and another client
// is served meanwhile, without waiting for the pages to be built; once bob reads, the answers come, whole and in
// order, also between small answers on the same connection.
TEST_F(E2eHostileWebDoorsTest, APipeliningClientThatReadsNothingHoldsAFewAnswers)
{
    constexpr int kMessages = 8;
    constexpr int kRequests = 100;
    for (int i = 0; i < kMessages; ++i) {
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("content"),
                                                           QString(900000, QChar(u'a' + i))}})
                                    .toJson(QJsonDocument::Compact);
        const Answer answer = exchange(post(messagesPath(), bobBearer() + "Content-Type: application/json\r\n", body));
        ASSERT_EQ(answer.status, 200) << answer.describe();
    }
    const QByteArray page = head("GET", messagesPath() + "?direction=back&limit=100", bobBearer());
    const Answer one = exchange(page);
    ASSERT_EQ(one.status, 200) << one.describe();
    ASSERT_GT(one.body.size(), 7000000);

    const WaitFigures idle = otherClientsWaits(20);
    const qint64 before = serverRssKib();
    RawHttpsConnection reader(port());
    ASSERT_TRUE(reader.waitForEncrypted());
    reader.setReading(false);
    // The other client is connected before the pages are asked for, so that its first requests come while they
    // are being made (a handshake after the write could take longer than all of them).
    RawHttpsConnection other(port());
    ASSERT_TRUE(other.waitForEncrypted());
    QByteArray pipeline;
    for (int i = 0; i < kRequests; ++i)
        pipeline += page;
    reader.write(pipeline);
    // Another client's requests measure the time the server takes over the pages; the memory is taken after.
    const WaitFigures during = otherClientsWaits(other, 100);
    const qint64 after = serverRssKib();
    printFigure("100 pipelined pages of " + std::to_string(one.body.size() / 1000) + " kB unread: server RSS "
                + std::to_string(before / 1024) + " MiB -> " + std::to_string(after / 1024) + " MiB; another client idle "
                + idle.describe() + ", during " + during.describe());
    // Sixteen answers taken ahead cost about 115 MB; a server that built every page would hold 700 MB.
    EXPECT_LT(after - before, 300 * 1024);
    EXPECT_EQ(during.answered, 100);
    // The pages are converted and encoded off the main thread, which only reads each from the database: the other
    // client waits for two or three of those reads at most (0.3 to 0.7 s under the sanitizers on a busy machine),
    // not for pages being built there as well (0.5 to 2.2 s alone, 3 to 8 s among the other tests of a full run).
    EXPECT_TRUE(latencyHeld(idle.p99Msec, during.p99Msec, {1000}));

    // More answers than are taken ahead: the requests held back are read once the first answers are taken. (All
    // hundred would take minutes of building under the sanitizers and show nothing more.)
    reader.setReading(true);
    for (int i = 0; i < 20; ++i) {
        const Answer answer = reader.waitForAnswer(60000);
        ASSERT_EQ(answer.status, 200) << "answer " << i << ": " << answer.describe();
        ASSERT_EQ(answer.body.size(), one.body.size()) << "answer " << i;
    }
    EXPECT_TRUE(reader.isOpen());

    // A page built on the pool keeps its place among the answers built at once: each comes whole and the same as
    // the page asked alone, in the order of the requests.
    RawHttpsConnection mixed(port());
    ASSERT_TRUE(mixed.waitForEncrypted());
    mixed.write(page + statusRequest() + page + statusRequest());
    for (int i = 0; i < 4; ++i) {
        const Answer answer = mixed.waitForAnswer(waitCeilingMs(60000));
        ASSERT_EQ(answer.status, 200) << "answer " << i << ": " << answer.describe();
        if (i % 2 == 0) {
            EXPECT_TRUE(answer.body == one.body) << "answer " << i << " is not the page";
        } else {
            EXPECT_LT(answer.body.size(), 10000) << "answer " << i << " is not the status";
        }
    }
}

// Requests whose framing two readers could take differently: each is answered with its status and "Connection:
// close", and nothing sent behind it within the same write is answered (the smuggled login least of all).
TEST_F(E2eHostileWebDoorsTest, AmbiguousFramingIsAnsweredOnceAndClosed)
{
    const QByteArray smuggled = post(kApi + "/login", "Content-Type: application/json\r\n", loginBody());
    const QByteArray part = "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
                            "Content-Type: text/plain\r\n\r\nhello\r\n--b--\r\n";
    const QByteArray multipartHead = "POST " + kApi + "/share-files HTTP/1.1\r\nHost: " + host() + "\r\n"
                                     + adminBasic() + "Content-Type: multipart/form-data; boundary=b\r\n";
    const QByteArray getHead = "Host: " + host() + "\r\n" + bobBearer();
    const struct {
        const char *label;
        QByteArray request;
        int status;
    } cases[] = {
        {"a multipart body that ends before its length",
         multipartHead + "Content-Length: " + QByteArray::number(part.size() + smuggled.size()) + "\r\n\r\n" + part
             + smuggled,
         400},
        {"a multipart body that goes on past its length",
         multipartHead + "Content-Length: " + QByteArray::number(part.size() - 10) + "\r\n\r\n" + part + smuggled, 400},
        {"Transfer-Encoding with a space before its colon",
         "POST " + kApi + "/login HTTP/1.1\r\n" + getHead + "Transfer-Encoding : chunked\r\n\r\n"
             + QByteArray::number(smuggled.size(), 16) + "\r\n" + smuggled + "\r\n0\r\n\r\n",
         400},
        {"Content-Length with a space before its colon",
         "POST " + kApi + "/login HTTP/1.1\r\n" + getHead + "Content-Length : "
             + QByteArray::number(smuggled.size()) + "\r\n\r\n" + smuggled,
         400},
        {"a NUL in a header name", "GET " + kApi + "/status HTTP/1.1\r\n" + getHead + QByteArray("X-A\0b: c\r\n\r\n", 12)
                                        + smuggled,
         400},
        {"a NUL in a header value", "GET " + kApi + "/status HTTP/1.1\r\n" + getHead
                                        + QByteArray("X-A: b\0c\r\n\r\n", 12) + smuggled,
         400},
        {"a bare CR in a header value",
         "GET " + kApi + "/status HTTP/1.1\r\n" + getHead + "X-A: b\rc\r\n\r\n" + smuggled, 400},
        {"a folded header line",
         "GET " + kApi + "/status HTTP/1.1\r\n" + getHead + "X-A: b\r\n X-B: c\r\n\r\n" + smuggled, 400},
        {"HTTP/2.0", "GET " + kApi + "/status HTTP/2.0\r\n" + getHead + "\r\n" + smuggled, 505},
        {"FOO/1.1", "GET " + kApi + "/status FOO/1.1\r\n" + getHead + "\r\n" + smuggled, 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        RawHttpsConnection connection(port());
        ASSERT_TRUE(connection.waitForEncrypted());
        connection.write(c.request);
        const Answer answer = connection.waitForAnswer();
        std::vector<int> answers{answer.status};
        EXPECT_EQ(answer.status, c.status) << answer.describe();
        EXPECT_EQ(answer.header("Connection"), "close");
        EXPECT_TRUE(connection.waitForClose());
        for (Answer more = connection.waitForAnswer(0); more.status != 0; more = connection.waitForAnswer(0))
            answers.push_back(more.status);
        std::string figure = std::string(c.label) + ": answers";
        for (int status : answers)
            figure += " " + std::to_string(status);
        printFigure(figure);
        EXPECT_EQ(answers.size(), 1u);
    }
    // The well-formed forms of the same requests are served.
    EXPECT_EQ(exchange(head("GET", kApi + "/status", bobBearer())).status, 200);
    EXPECT_EQ(exchange("GET " + kApi + "/status HTTP/1.0\r\n" + getHead + "\r\n").status, 200);
}

} // namespace e2e_hostile_web_doors
