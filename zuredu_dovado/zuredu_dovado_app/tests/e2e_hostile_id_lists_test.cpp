// End to end, against the real program: an ordinary user asks, in one request of 7.2 MB, for the records of 900,000
// attachments that do not exist, a few times over. The refusal reads as the one for the first missing id alone, and
// it costs the server no more than that one's: the ids after the first that is refused, and those past the handlers'
// cap of 10,000, are never looked up, so two other users' pings go on as before.
#include "e2e_figures.h"
#include "e2e_fixture.h"

#include "attachments_request.h"
#include "response.h"

#include <iostream>

using namespace client_server_protocol;

namespace e2e_hostile_id_lists {
namespace {

// The others' pings on a quick machine while the refusals are made. A ping is a few milliseconds there; a bystander
// whose connection shares the requester's worker thread also waits for the framing and decoding of his 7.2 MB frames
// (up to a second or two of that thread's time in the sanitizer build on a busy machine), as he would behind any
// frame of that size. Look-ups of every id on the main thread held the pings for minutes.
constexpr qint64 kPingP99BoundMsec = 1000;
constexpr int kIdsPerRequest = 900000;
constexpr int kRequests = 5;
// Far above every id the suite's server gives out.
constexpr qint64 kFirstMissingId = 5000000000;

class E2eHostileIdListsTest : public E2eTeamFixture
{
protected:
    // The refusal of one of the large requests, waited for as long as their framing may take on a loaded machine.
    static QString refusal(E2eClient &client, const Request &request) { return client.refusalOf(request, 120000); }
};

TEST_F(E2eHostileIdListsTest, ARefusalOfAMillionMissingIdsCostsNoMoreThanItsFirst)
{
    QList<qint64> ids;
    ids.reserve(kIdsPerRequest);
    for (qint64 id = kFirstMissingId; id < kFirstMissingId + kIdsPerRequest; ++id)
        ids.append(id);
    const FlatSet<qint64> missing(ids);
    const QString alone = refusal(*m_bob, AttachmentsRequest(m_bob->nextRequestId(), FlatSet<qint64>{kFirstMissingId}));
    ASSERT_FALSE(alone.isEmpty());
    ASSERT_NE(alone, QStringLiteral("no answer"));

    PingerThread alice(port(), QStringLiteral("alice"), password(QStringLiteral("alice")));
    PingerThread admin(port(), QStringLiteral("admin"), password(QStringLiteral("admin")));
    ASSERT_TRUE(alice.waitUntilPinging());
    ASSERT_TRUE(admin.waitUntilPinging());
    const PingFigures aliceBefore = alice.takeFigures(100);
    const PingFigures adminBefore = admin.takeFigures(100);
    const qint64 rssBefore = residentKiBOf(server().processId());

    QStringList refusals;
    for (int i = 0; i < kRequests; ++i)
        refusals.append(refusal(*m_bob, AttachmentsRequest(m_bob->nextRequestId(), missing)));

    bool aliceAllAnswered = false;
    bool adminAllAnswered = false;
    const PingFigures aliceDuring = alice.stop(&aliceAllAnswered);
    const PingFigures adminDuring = admin.stop(&adminAllAnswered);
    const qint64 rssAfter = residentKiBOf(server().processId());
    printFigures("alice before the long lists", aliceBefore, rssBefore, rssBefore);
    printFigures("alice during 5 requests for 900,000 missing attachments", aliceDuring, rssBefore, rssAfter);
    printFigures("admin during 5 requests for 900,000 missing attachments", adminDuring, rssBefore, rssAfter);

    for (const QString &text : refusals)
        EXPECT_EQ(text, alone);
    EXPECT_TRUE(m_bob->isConnected());
    EXPECT_TRUE(aliceAllAnswered);
    EXPECT_TRUE(adminAllAnswered);
    EXPECT_TRUE(latencyHeld(aliceBefore, aliceDuring, {kPingP99BoundMsec}));
    EXPECT_TRUE(latencyHeld(adminBefore, adminDuring, {kPingP99BoundMsec}));
}

} // namespace
} // namespace e2e_hostile_id_lists
