// End to end, hostile event-stream clients against the real program on its one TLS port. The event stream needs
// nothing from a browser but control frames: a message longer than 64 KiB (its fragments together), whether it
// never ends or comes in one frame, is refused with 1009 before it is held; an unmasked frame is refused with 1002;
// pings whose pongs are never read leave one pong owed, not millions queued; and one user cannot open streams
// without end (16 a session, 64 a user, the oldest closed with 1008). Each case asserts the server's memory growth
// and the close codes, and prints its figure in a line starting with "figure:". A text message that is not UTF-8 is
// refused with 1007. Sessions that log out with many streams open leave every stream's socket to its own thread.
#include "e2e_fixture.h"

#include "socket_thread_check.h"

#include "test_timing.h"
#include "tsan_annotations.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslSocket>
#include <QtEndian>

#include <algorithm>
#include <iostream>

namespace e2e_hostile_web_socket {

void printFigure(const std::string &text)
{
    std::cout << "figure: " << text << std::endl;
}

// A client's WebSocket on the server's TLS port, frames written and read by hand: a hostile client writes what a
// library would refuse to.
class RawWebSocket
{
public:
    enum Opcode : quint8 { Continuation = 0x0, Text = 0x1, Binary = 0x2, Ping = 0x9, Pong = 0xa, Close = 0x8 };

    struct Frame {
        quint8 opcode = 0;
        QByteArray payload;
    };

    explicit RawWebSocket(quint16 port)
        : m_port(port)
    {
        m_socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }

    // Sends the upgrade with the session cookie and waits for the server's answer; true on 101.
    bool open(const QString &sessionId)
    {
        E2eClient::waitFor(
            [&] { return m_socket.isEncrypted() || m_socket.state() == QAbstractSocket::UnconnectedState; });
        if (!m_socket.isEncrypted())
            return false;
        const QByteArray host = "127.0.0.1:" + QByteArray::number(m_port);
        m_socket.write("GET /api/v1/events HTTP/1.1\r\nHost: " + host
                       + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                         "Origin: https://"
                       + host + "\r\nCookie: TesmarUserSessionId=" + sessionId.toLatin1() + "\r\n\r\n");
        E2eClient::waitFor([&] { return receive().contains("\r\n\r\n") || !isConnected(); });
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end < 0) {
            ADD_FAILURE() << "No answer to the upgrade: " << m_received.left(200).toStdString();
            return false;
        }
        const bool switched = m_received.startsWith("HTTP/1.1 101");
        if (!switched)
            ADD_FAILURE() << "The upgrade was answered " << m_received.left(end).toStdString();
        m_received.remove(0, end + 4);
        return switched;
    }

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // A client's frame, masked unless told otherwise (the key is not zero, so that unmasking matters).
    static QByteArray frame(quint8 opcode, qint64 payloadSize, bool final = true, bool masked = true,
                            const QByteArray &payload = QByteArray())
    {
        QByteArray bytes;
        bytes.append(char((final ? 0x80 : 0) | opcode));
        const char maskBit = masked ? char(0x80) : 0;
        if (payloadSize < 126) {
            bytes.append(char(maskBit | payloadSize));
        } else if (payloadSize <= 0xffff) {
            bytes.append(char(maskBit | 126));
            char length[2];
            qToBigEndian(quint16(payloadSize), length);
            bytes.append(length, 2);
        } else {
            bytes.append(char(maskBit | 127));
            char length[8];
            qToBigEndian(quint64(payloadSize), length);
            bytes.append(length, 8);
        }
        static const char key[4] = {0x11, 0x22, 0x44, char(0x88)};
        if (masked)
            bytes.append(key, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            bytes.append(char(payload.at(i) ^ (masked ? key[i % 4] : 0)));
        return bytes;
    }

    // Writes and waits until the bytes have left for the system, or the connection closed first; false then.
    bool writeAll(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        E2eClient::waitFor([&] { return queued() == 0 || !isConnected(); }, waitCeilingMs(60000));
        return isConnected();
    }
    // Writes the same bytes until the total is sent or the server closes, as a client stops at a close frame; the
    // number of bytes sent.
    qint64 writeRepeated(const QByteArray &bytes, qint64 total)
    {
        qint64 sent = 0;
        while (sent < total && closeCode() == 0 && writeAll(bytes))
            sent += bytes.size();
        return sent;
    }
    qint64 queued() const { return m_socket.bytesToWrite() + m_socket.encryptedBytesToWrite(); }

    // A client that stops reading: the system's buffers fill and the server's writes wait in the server.
    void setReading(bool reading) { m_socket.setReadBufferSize(reading ? 0 : 4096); }

    // The frames the server sent so far (it sends only unmasked frames).
    QList<Frame> frames()
    {
        receive();
        for (;;) {
            if (m_received.size() < 2)
                break;
            const quint8 first = quint8(m_received.at(0));
            qint64 size = quint8(m_received.at(1)) & 0x7f;
            qsizetype header = 2;
            if (size == 126) {
                header = 4;
                if (m_received.size() < header)
                    break;
                size = qFromBigEndian<quint16>(m_received.constData() + 2);
            } else if (size == 127) {
                header = 10;
                if (m_received.size() < header)
                    break;
                size = qint64(qFromBigEndian<quint64>(m_received.constData() + 2));
            }
            if (m_received.size() < header + size)
                break;
            m_frames.append(Frame{quint8(first & 0x0f), m_received.mid(header, size)});
            m_received.remove(0, header + size);
        }
        return m_frames;
    }
    // The close code the server sent, 0 while none came.
    int closeCode()
    {
        for (const Frame &frame : frames()) {
            if (frame.opcode == Close && frame.payload.size() >= 2)
                return qFromBigEndian<quint16>(frame.payload.constData());
        }
        return 0;
    }
    int waitForCloseCode()
    {
        E2eClient::waitFor([&] { return closeCode() != 0 || (!isConnected() && m_socket.bytesAvailable() == 0); });
        return closeCode();
    }
    QList<QByteArray> pongs()
    {
        QList<QByteArray> payloads;
        for (const Frame &frame : frames()) {
            if (frame.opcode == Pong)
                payloads.append(frame.payload);
        }
        return payloads;
    }
    // Pings and waits for the pong with that payload; false when the stream does not answer.
    bool pingPong(const QByteArray &payload)
    {
        m_socket.write(frame(Ping, payload.size(), true, true, payload));
        return E2eClient::waitFor([&] { return pongs().contains(payload) || !isConnected(); })
            && pongs().contains(payload);
    }

private:
    const QByteArray &receive()
    {
        m_received += m_socket.readAll();
        return m_received;
    }

    quint16 m_port;
    QSslSocket m_socket;
    QByteArray m_received;
    QList<Frame> m_frames;
};

class E2eHostileWebSocketTest : public E2eFixture
{
protected:
    void SetUp() override
    {
        // Hundreds of megabytes through TLS into the instrumented program outlast the run under ThreadSanitizer;
        // the stream's input bounds are covered there by WebSocketInputTest.
        if (TsanAnnotations::kEnabled)
            GTEST_SKIP() << "the hostile WebSocket cases run in the ASan build";
        E2eFixture::SetUp();
    }

    static qint64 serverRssKib() { return residentKiBOf(server().processId()); }

    // A browser session of the user, logged in through the web API: its id in hex.
    static QString webLogin(const QString &userName)
    {
        QSslSocket socket;
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port());
        const QByteArray body =
            QJsonDocument(QJsonObject{{QStringLiteral("userName"), userName},
                                      {QStringLiteral("password"), password(userName)}})
                .toJson(QJsonDocument::Compact);
        socket.write("POST /api/v1/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                     "Content-Type: application/json\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray answer;
        E2eClient::waitFor([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
        answer += socket.readAll();
        static const QRegularExpression cookie(QStringLiteral("\r\nSet-Cookie: TesmarUserSessionId=([0-9a-f]+);"),
                                               QRegularExpression::CaseInsensitiveOption);
        return cookie.match(QString::fromLatin1(answer)).captured(1);
    }

    // Ends the browser session through the web API, as its page's logout does; the answer's status.
    static int webLogout(const QString &sessionId)
    {
        QSslSocket socket;
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port());
        const QByteArray host = "127.0.0.1:" + QByteArray::number(port());
        socket.write("POST /api/v1/logout HTTP/1.1\r\nHost: " + host + "\r\nOrigin: https://" + host
                     + "\r\nCookie: TesmarUserSessionId=" + sessionId.toLatin1()
                     + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        QByteArray answer;
        E2eClient::waitFor([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
        answer += socket.readAll();
        static const QRegularExpression status(QStringLiteral("^HTTP/1.1 (\\d{3}) "));
        return status.match(QString::fromLatin1(answer)).captured(1).toInt();
    }

    // A stream of the session, open; fails the test otherwise.
    static std::unique_ptr<RawWebSocket> openStream(const QString &sessionId)
    {
        auto stream = std::make_unique<RawWebSocket>(port());
        EXPECT_TRUE(stream->open(sessionId));
        return stream;
    }

    void SetUpSession()
    {
        m_session = webLogin(QStringLiteral("bob"));
        ASSERT_FALSE(m_session.isEmpty());
    }

    QString m_session;
};

constexpr qint64 kMiB = 1024 * 1024;

// A message's fragments of 1 MiB that never end, 300 MiB of them: the first fragment already passes the 64 KiB a
// client's message may have, and the stream is closed with 1009 while the server holds none of it. (Binary: the
// bytes are not unmasked into UTF-8, which a text message would be refused for first.)
TEST_F(E2eHostileWebSocketTest, FragmentsWithoutAnEndAreRefusedAtTheMessageBound)
{
    SetUpSession();
    auto stream = openStream(m_session);
    const qint64 rssBefore = serverRssKib();
    QByteArray fragment = RawWebSocket::frame(RawWebSocket::Binary, kMiB, false) + QByteArray(kMiB, 'f');
    qint64 sent = stream->writeRepeated(fragment, kMiB);
    fragment = RawWebSocket::frame(RawWebSocket::Continuation, kMiB, false) + QByteArray(kMiB, 'f');
    sent += stream->writeRepeated(fragment, 299 * kMiB);
    const int code = stream->waitForCloseCode();
    const qint64 rssAfter = serverRssKib();
    printFigure("300 MiB of unfinished fragments: " + std::to_string(sent / kMiB) + " MiB sent, close code "
                + std::to_string(code) + ", server RSS +" + std::to_string((rssAfter - rssBefore) / 1024) + " MiB");
    EXPECT_EQ(code, 1009);
    EXPECT_LT(rssAfter - rssBefore, 32 * 1024);
}

// One message of 100 MiB in a single frame is refused on its header, with 1009; a message of exactly 64 KiB in
// fragments, and pings, keep the stream open.
TEST_F(E2eHostileWebSocketTest, AMessageBeyondTheBoundIsRefusedOnItsHeader)
{
    SetUpSession();
    auto stream = openStream(m_session);
    const QByteArray half(32 * 1024, 'h');
    ASSERT_TRUE(stream->writeAll(RawWebSocket::frame(RawWebSocket::Text, half.size(), false, true, half)
                                 + RawWebSocket::frame(RawWebSocket::Ping, 1, true, true, "p")
                                 + RawWebSocket::frame(RawWebSocket::Continuation, half.size(), true, true, half)));
    ASSERT_TRUE(stream->pingPong("alive"));

    const qint64 rssBefore = serverRssKib();
    const qint64 sent = stream->writeRepeated(RawWebSocket::frame(RawWebSocket::Binary, 100 * kMiB), 1)
                        + stream->writeRepeated(QByteArray(kMiB, 'm'), 100 * kMiB);
    const int code = stream->waitForCloseCode();
    const qint64 rssAfter = serverRssKib();
    printFigure("one 100 MiB message: " + std::to_string(sent / kMiB) + " MiB sent, close code " + std::to_string(code)
                + ", server RSS +" + std::to_string((rssAfter - rssBefore) / 1024) + " MiB");
    EXPECT_EQ(code, 1009);
    EXPECT_LT(rssAfter - rssBefore, 32 * 1024);
}

// Two million pings of 100 bytes from a client that reads none of the pongs: the server owes one pong at a time,
// each ping replacing the one before, so it holds no queue of them; once the client reads, the last ping is
// answered. (Pongs that fit in the system's socket buffers are sent: at most one for each read of the server.)
TEST_F(E2eHostileWebSocketTest, PingsWhosePongsAreNotReadOweOnePong)
{
    SetUpSession();
    auto stream = openStream(m_session);
    stream->setReading(false);
    const qint64 rssBefore = serverRssKib();
    constexpr int kPings = 2000000;
    constexpr int kPerWrite = 10000;
    const QByteArray ping = RawWebSocket::frame(RawWebSocket::Ping, 100, true, true, QByteArray(100, 'p'));
    qint64 sent = 0;
    for (int i = 0; i < kPings / kPerWrite && stream->writeAll(ping.repeated(kPerWrite)); ++i)
        sent += kPerWrite;
    ASSERT_TRUE(stream->writeAll(RawWebSocket::frame(RawWebSocket::Ping, 4, true, true, "last")));
    const qint64 rssAfter = serverRssKib();
    printFigure(std::to_string(sent) + " pings with the pongs unread: server RSS +"
                + std::to_string((rssAfter - rssBefore) / 1024) + " MiB");
    stream->setReading(true);
    EXPECT_TRUE(E2eClient::waitFor([&] { return stream->pongs().contains("last") || !stream->isConnected(); }));
    const qsizetype pongs = stream->pongs().size();
    printFigure("pongs read after them: " + std::to_string(pongs));
    EXPECT_EQ(sent, kPings);
    EXPECT_EQ(stream->pongs().value(pongs - 1), "last");
    EXPECT_LT(pongs, kPings / 10);
    EXPECT_LT(rssAfter - rssBefore, 32 * 1024);
    EXPECT_TRUE(stream->pingPong("again"));
}

// A client's frame must be masked: an unmasked one ends the stream with 1002, after masked ones were taken.
TEST_F(E2eHostileWebSocketTest, AnUnmaskedFrameIsAProtocolError)
{
    SetUpSession();
    auto stream = openStream(m_session);
    ASSERT_TRUE(stream->writeAll(RawWebSocket::frame(RawWebSocket::Text, 5, true, true, "hello")));
    ASSERT_TRUE(stream->pingPong("masked"));
    stream->writeAll(RawWebSocket::frame(RawWebSocket::Text, 5, true, false, "hello"));
    const int code = stream->waitForCloseCode();
    printFigure("an unmasked frame: close code " + std::to_string(code));
    EXPECT_EQ(code, 1002);
}

// A text message must be UTF-8: a character split between two fragments, with a ping between them, is taken; a
// byte that no UTF-8 has, an overlong form, a surrogate or a message that ends inside a character ends the stream
// with 1007.
TEST_F(E2eHostileWebSocketTest, ATextMessageThatIsNotUtf8IsClosedWith1007)
{
    SetUpSession();
    auto stream = openStream(m_session);
    ASSERT_TRUE(stream->writeAll(RawWebSocket::frame(RawWebSocket::Text, 4, false, true, "euro")
                                 + RawWebSocket::frame(RawWebSocket::Continuation, 1, false, true, "\xE2")
                                 + RawWebSocket::frame(RawWebSocket::Ping, 1, true, true, "p")
                                 + RawWebSocket::frame(RawWebSocket::Continuation, 2, true, true, "\x82\xAC")));
    ASSERT_TRUE(stream->pingPong("split character"));

    const struct {
        const char *label;
        QByteArray payload;
    } cases[] = {
        {"a byte no UTF-8 has", "ok \xFF"},
        {"an overlong slash", "\xC0\xAF"},
        {"a surrogate", "\xED\xA0\x80"},
        {"the end inside a character", "ok \xE2\x82"},
    };
    std::string codes;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto broken = openStream(m_session);
        broken->writeAll(RawWebSocket::frame(RawWebSocket::Text, c.payload.size(), true, true, c.payload));
        const int code = broken->waitForCloseCode();
        codes += std::string(codes.empty() ? "" : ", ") + c.label + " " + std::to_string(code);
        EXPECT_EQ(code, 1007);
    }
    printFigure("text messages that are not UTF-8, close codes: " + codes);
    EXPECT_TRUE(stream->pingPong("still open"));
}

// A user's streams are bounded: 16 a session, 64 in all; past a bound the oldest stream is closed with 1008, and
// the others go on being answered.
TEST_F(E2eHostileWebSocketTest, AUsersStreamsAreBoundedAndTheOldestIsClosed)
{
    SetUpSession();
    constexpr int kFirstSession = 20;
    std::vector<std::unique_ptr<RawWebSocket>> first;
    for (int i = 0; i < kFirstSession; ++i)
        first.push_back(openStream(m_session));
    // The four oldest made room for the last four.
    for (int i = 0; i < kFirstSession; ++i) {
        SCOPED_TRACE(i);
        if (i < 4)
            EXPECT_EQ(first[i]->waitForCloseCode(), 1008);
        else
            EXPECT_TRUE(first[i]->pingPong("session"));
    }
    // Three more sessions of 16: 64 streams of the user, all open.
    std::vector<std::unique_ptr<RawWebSocket>> others;
    for (int s = 0; s < 3; ++s) {
        const QString session = webLogin(QStringLiteral("bob"));
        ASSERT_FALSE(session.isEmpty());
        for (int i = 0; i < 16; ++i)
            others.push_back(openStream(session));
    }
    EXPECT_TRUE(first[4]->pingPong("still"));
    // The 65th stream closes the oldest of the user.
    const QString last = webLogin(QStringLiteral("bob"));
    auto newest = openStream(last);
    const int code = first[4]->waitForCloseCode();
    int open = 0;
    for (const auto &stream : first)
        open += stream->closeCode() == 0 && stream->pingPong("count") ? 1 : 0;
    for (const auto &other : others)
        open += other->closeCode() == 0 && other->pingPong("count") ? 1 : 0;
    open += newest->pingPong("count") ? 1 : 0;
    printFigure("69 streams of one user: " + std::to_string(open) + " open, the oldest closed with "
                + std::to_string(code));
    EXPECT_EQ(code, 1008);
    EXPECT_EQ(open, 64);
}

// Logouts of sessions with many streams open, round after round: each stream is closed (1000) and its socket,
// which lives on a socket worker thread, is deleted there and nowhere else (the check of the sanitizer builds logs
// every socket deleted, or asked to delete itself, from another thread). The server's WebSocket base class once had
// the main thread delete each such socket as its worker deleted it too, which crashed the server now and then.
// Light enough for the ThreadSanitizer build too, where the race once ended the server.
class E2eStreamLogoutsTest : public E2eHostileWebSocketTest
{
protected:
    void SetUp() override { E2eFixture::SetUp(); }
};

TEST_F(E2eStreamLogoutsTest, LogoutsWithOpenStreamsLeaveEachSocketToItsOwnThread)
{
    constexpr int kRounds = 3;
    constexpr int kSessions = 1;
    constexpr int kStreams = 12;
    int closedNormally = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<QString> sessions;
        std::vector<std::unique_ptr<RawWebSocket>> streams;
        for (int s = 0; s < kSessions; ++s) {
            sessions.push_back(webLogin(QStringLiteral("bob")));
            ASSERT_FALSE(sessions.back().isEmpty());
            for (int i = 0; i < kStreams; ++i)
                streams.push_back(openStream(sessions.back()));
        }
        // Each stream has been taken over by its thread: it answers.
        for (const auto &stream : streams)
            ASSERT_TRUE(stream->pingPong("open"));
        for (const QString &session : sessions)
            EXPECT_EQ(webLogout(session), 200);
        for (const auto &stream : streams)
            closedNormally += stream->waitForCloseCode() == 1000 ? 1 : 0;
        // The clients go: the server sees each socket end on its thread.
        streams.clear();
    }
    // A stream opened after the storm answers once its thread has handled what came before it on that thread; the
    // deferred deletions of the storm's sockets were posted earlier still.
    auto last = openStream(webLogin(QStringLiteral("bob")));
    EXPECT_TRUE(last->pingPong("after"));
    EXPECT_EQ(closedNormally, kRounds * kSessions * kStreams);
    // The logouts close every stream in any build; which thread deleted each socket only a build with the check
    // can tell.
    if (!SocketThreadCheck::kEnabled)
        GTEST_SKIP() << "the check of the thread that deletes a socket is compiled into the sanitizer builds only; "
                        "the streams were closed";
    // Each line counts the wrong calls so far; not every one is written.
    static const QRegularExpression soFar(QRegularExpression::escape(QLatin1String(SocketThreadCheck::kLineText))
                                          + QStringLiteral(".*; (\\d+) so far"));
    int wrongThread = 0;
    for (auto match = soFar.globalMatch(server().output()); match.hasNext();)
        wrongThread = std::max(wrongThread, match.next().captured(1).toInt());
    printFigure(std::to_string(kRounds * kSessions * kStreams) + " streams closed by logouts, "
                + std::to_string(closedNormally)
                + " with 1000; sockets deleted from another thread: " + std::to_string(wrongThread));
    EXPECT_EQ(wrongThread, 0) << server().output().right(4000).toStdString();
}

} // namespace e2e_hostile_web_socket
