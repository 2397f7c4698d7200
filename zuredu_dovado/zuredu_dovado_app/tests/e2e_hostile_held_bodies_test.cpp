// End to end, against the real program: one user, one cookie, many connections, each posting the text route's
// largest body. The server holds a web body in memory from its first byte until its request lets go of it, so what
// one user's bodies hold, and what all bodies hold, is bounded: past the user's share a body is answered 503 with
// Retry-After before a byte of it is read. Another user's post is served meanwhile, and the bystanders' pings stay
// within the rule.
#include "e2e_figures.h"
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"
#include "e2e_web_doors.h"
#include "process_helpers.h"
#include "tsan_annotations.h"

#include "http_server.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

namespace e2e_hostile_held_bodies {
namespace {

using e2e_raw_https::Answer;
using e2e_raw_https::RawHttpsConnection;

// The largest body the text route takes (six bytes a character of the longest text, beside its fields), as JSON
// numbers.
constexpr qsizetype kLargestTextBody = 6 * 1048576 + 65536;
// The server's connections from one address.
constexpr int kConnectionsPerAddress = 64;

struct HeldBodiesCase {
    const char *name;
    int connections;
    // Whether the bodies, each held one byte short of its end first, are then all ended at once.
    bool isWhole;
};

const HeldBodiesCase kCases[] = {
    {"OneByteShort", 320, false},
    {"Whole", 200, true},
};

// What the bodies may hold in all is one user's share; beside it the connections themselves (their TLS state and
// what their sockets read ahead), and for whole bodies the parse of those under way on the pool (a body of numbers
// parses to several times its size).
constexpr qint64 kRssGrowthBoundKib = HttpServer::kDefaultMaxHeldBodyBytesPerOwner / 1024 + 224 * 1024;

class E2eHostileHeldBodiesTest : public E2eTeamFixture, public ::testing::WithParamInterface<HeldBodiesCase>
{
protected:
    static qint64 serverRssKib() { return residentKiBOf(server().processId()); }

    static QByteArray post(const QByteArray &path, const QString &sessionIdHex, const QByteArray &body)
    {
        return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port())
               + "\r\nCookie: TesmarUserSessionId=" + sessionIdHex.toLatin1()
               + "\r\nOrigin: " + e2e_endings::serverUrl(port(), QString()).toLatin1()
               + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
               + "\r\n\r\n" + body;
    }
};

// Before the bound, each body was held whole, one per connection, until its request let go of it or its connection
// paused for a minute: 320 bodies one byte short grew the server by about 2 GB in the release build (6.3 MB a body),
// and 200 ended at once by 1.3 GB.
TEST_P(E2eHostileHeldBodiesTest, OneUsersBodiesAreHeldWithinHisShare)
{
    // Hundreds of TLS connections sending megabytes: beyond the test run's limit under ThreadSanitizer, where the
    // budget is covered by its own tests and the server socket's.
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "the held bodies' case runs in the ASan build";
    const HeldBodiesCase &attack = GetParam();
    const qint64 roomId =
        createPublicRoom(*m_admin, QStringLiteral("held bodies"), {m_bob->userId(), m_alice->userId()});
    ASSERT_GT(roomId, 0);
    const QString bobSession = e2e_endings::webLogin(port(), QStringLiteral("bob"), password(QStringLiteral("bob")));
    const QString aliceSession =
        e2e_endings::webLogin(port(), QStringLiteral("alice"), password(QStringLiteral("alice")));
    ASSERT_FALSE(bobSession.isEmpty());
    ASSERT_FALSE(aliceSession.isEmpty());
    const QByteArray path = "/api/v1/rooms/" + QByteArray::number(roomId) + "/messages";

    QByteArray body = "{\"text\":\"numbers\",\"numbers\":[0";
    while (body.size() + 4 <= kLargestTextBody)
        body += ",0";
    body += "]}";
    QByteArray request = post(path, bobSession, body);
    const QByteArray lastByte = request.right(1);
    request.chop(1);

    qint64 rssPeak = -1;
    int admitted = 0;
    int refused = 0;
    Answer alicesAnswer;
    std::vector<Answer> refusals;
    const BystanderFigures figures = whileBystandersPing([&] {
        rssPeak = serverRssKib();
        std::vector<std::unique_ptr<RawHttpsConnection>> connections;
        for (int i = 0; i < attack.connections; ++i) {
            const QString source = QStringLiteral("127.0.0.%1").arg(1 + i / kConnectionsPerAddress);
            connections.push_back(std::make_unique<RawHttpsConnection>(port(), source));
            RawHttpsConnection &connection = *connections.back();
            if (!connection.waitForEncrypted())
                return;
            // Each body goes out before the next connection opens, a piece at a time as the server takes it: it
            // takes in what it admits, and answers and closes the others, whose rest is then not sent.
            constexpr qsizetype kPiece = 262144;
            for (qsizetype at = 0; at < request.size() && connection.isOpen(); at += kPiece)
                connection.writeAll(request.mid(at, kPiece));
            rssPeak = std::max(rssPeak, serverRssKib());
        }
        if (attack.isWhole) {
            for (const auto &connection : connections) {
                if (connection->isOpen())
                    connection->write(lastByte);
            }
        }
        // Another user's post, while the bodies are held.
        RawHttpsConnection alice(port());
        if (alice.waitForEncrypted()) {
            alice.write(post(path, aliceSession, R"({"text":"beside the bodies"})"));
            alicesAnswer = alice.waitForAnswer(waitCeilingMs(60000));
        }
        rssPeak = std::max(rssPeak, serverRssKib());
        for (const auto &connection : connections) {
            Answer answer;
            // A whole body is answered once it is parsed and posted; one held short only if it was refused.
            if (attack.isWhole)
                answer = connection->waitForAnswer(waitCeilingMs(120000));
            else
                connection->takeAnswer(&answer);
            rssPeak = std::max(rssPeak, serverRssKib());
            if (answer.status == 503)
                refusals.push_back(answer);
            refused += answer.status == 503 ? 1 : 0;
            admitted += answer.status == 503 ? 0 : 1;
        }
    });
    ASSERT_TRUE(figures.pinging);
    figures.print("before the held bodies", QStringLiteral("during %1 web posts of %2 bytes%3")
                                                .arg(attack.connections)
                                                .arg(body.size())
                                                .arg(attack.isWhole ? "" : ", one byte short")
                                                .toStdString());
    std::cout << "[ figures ] server RSS peak +" << (rssPeak - figures.rssBeforeKib) / 1024 << " MiB; " << admitted
              << " bodies admitted, " << refused << " refused" << std::endl;

    EXPECT_LT(rssPeak - figures.rssBeforeKib, kRssGrowthBoundKib);
    EXPECT_EQ(alicesAnswer.status, 200) << alicesAnswer.describe();
    for (const Answer &refusal : refusals)
        EXPECT_FALSE(refusal.header("Retry-After").isEmpty()) << refusal.describe();
    EXPECT_TRUE(figures.aliceAllAnswered);
    EXPECT_TRUE(figures.adminAllAnswered);
    EXPECT_TRUE(withinTheRule(figures.aliceBefore, figures.aliceDuring));
    EXPECT_TRUE(withinTheRule(figures.adminBefore, figures.adminDuring));
}

INSTANTIATE_TEST_SUITE_P(Bodies, E2eHostileHeldBodiesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HeldBodiesCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace e2e_hostile_held_bodies
